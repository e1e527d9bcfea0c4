#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace panelore {

// Template printing: a TeX template, found by name through the resources look-up, is
// filled from an object and run through a script (by default the kit's "generatePDF") in a
// new private temporary folder, which is left in place. A support list, the resource of
// the template's name and type "ors", names further resources (comma-separated file
// names) copied beside it. Main thread; a print blocks until the script has exited.
class PANELORE_EXPORT PrintManager
{
public:
    PrintManager() = delete;

    // The path of the PDF the script made, or null: a missing or empty template collects
    // "<name> not found or empty!" in the error manager; a script that fails or makes no
    // PDF collects "<name> could not be printed!"; every other failure is logged. The
    // script is a resource of empty type named by `script` (null: "generatePDF" of the
    // kit's bundle).
    [[nodiscard]] static QString printObjectScriptName(const core::Id &object,
                                                       const QString &script, const QString &name);
    // The template of that name and type filled from the object (LaTeX conversion); null
    // when there is no such template.
    [[nodiscard]] static QString exportObjectNameExtension(const core::Id &object,
                                                           const QString &name,
                                                           const QString &extension);
    // What a failed copy reports: the error goes to the log; NO, the copy stops.
    static bool fileManagerShouldProceedAfterError(const QString &error);
};

} // namespace panelore
