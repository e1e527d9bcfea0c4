#include "Harness.h"

#include <platform/ui/app/Application.h>

#include <gtest/gtest.h>

// The one main of every GUI test program: the application on the offscreen platform
// with the harness around it (see Harness.h); what the harness finds wrong fails the
// running test.
int main(int argc, char **argv)
{
    ui::testing::startHarness(
        argc, argv, [](const QString &failure) { ADD_FAILURE() << failure.toStdString(); });
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ui::Application::shutDown();
    return result;
}
