// The job tools' entry point with every kind of application object: QtCore, QtGui for fonts and
// images, or the widgets the interface kit's settings pages make.
#include "JobMain_p.h"

#include <platform/ui/app/Application.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace jobtool {

int jobMain(int argc, char **argv, const JobToolDescription &tool)
{
    const ApplicationKind kind = tool.application;
    return jobMainWithApplication(
        argc, argv, tool,
        [kind](int &count, char **arguments) -> std::unique_ptr<QCoreApplication> {
            switch (kind) {
            case ApplicationKind::Core:
                return std::make_unique<QCoreApplication>(count, arguments);
            case ApplicationKind::Gui:
                return std::make_unique<QGuiApplication>(count, arguments);
            case ApplicationKind::Widgets:
                ui::Application::sharedApplicationWithArguments(count, arguments);
                return {};
            }
            return {};
        },
        [kind] {
            if (kind == ApplicationKind::Widgets)
                ui::Application::shutDown();
        });
}

} // namespace jobtool
