#include "ModelryTool.h"

#include <QCoreApplication>

// modelry-tool: the object-model converter from the command line.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return modelrytool::run(arguments);
}
