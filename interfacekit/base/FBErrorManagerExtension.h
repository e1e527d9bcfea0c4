#pragma once

#include <interfacekit/PaneloreExport.h>

#include <QString>

namespace panelore {

// The error manager's immediate output in a process that runs the kit: an alert titled
// with the process name, showing the text as it stands (never read as a format), with the
// one button "OK"; it returns once the user has pressed it. initialize_Panelore installs it.
class PANELORE_EXPORT FBErrorManagerExtension
{
public:
    FBErrorManagerExtension() = delete;

    static void outputMessage(const QString &message);
};

} // namespace panelore
