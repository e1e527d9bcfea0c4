#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace core {
class Dictionary;
}

namespace panelore {

// What a printable object tells template printing: an identifier and a kind that choose
// its template, and the extra files (file name to file wrapper) written beside the output.
// Every object prints; one that is no PrintableObjectExtension answers the defaults: empty
// identifier and kind, no extra files.
class PANELORE_EXPORT PrintableObjectExtension
{
public:
    PrintableObjectExtension() = default;
    PrintableObjectExtension(const PrintableObjectExtension &) = default;
    PrintableObjectExtension &operator=(const PrintableObjectExtension &) = default;
    virtual ~PrintableObjectExtension();

    [[nodiscard]] virtual QString printResourceIdentifier();
    [[nodiscard]] virtual QString printResourceKind();
    [[nodiscard]] virtual core::Ref<core::Dictionary> printResourceKindWrapperDic();
};

// The template of an object: "<class>_<identifier>_<kind>" ("German" for an empty kind),
// then "_<suffix>" unless the suffix is empty.
[[nodiscard]] PANELORE_EXPORT QString printTemplateName(const core::Id &object,
                                                        const QString &suffix);
// Prints the object with its template and the default script; the path of the PDF, or
// null when printing failed (the template's name and the collected messages go to the log).
[[nodiscard]] PANELORE_EXPORT QString printWithSuffix(const core::Id &object,
                                                      const QString &suffix);
// The object's template of that type, filled from the object.
[[nodiscard]] PANELORE_EXPORT QString exportWithSuffixExtension(const core::Id &object,
                                                                const QString &suffix,
                                                                const QString &extension);

} // namespace panelore
