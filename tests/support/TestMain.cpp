#include <QCoreApplication>

#include <gtest/gtest.h>

// One Qt application object per test program: the run loop, timers and socket
// notifiers of the platform layer need it.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
