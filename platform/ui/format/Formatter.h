#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>

namespace ui {

// Turns the object value of a cell into the text it shows and the text the user typed back
// into an object. Subclasses decide the format; this one shows descriptions and reads every
// text as itself.
class UI_EXPORT Formatter : public core::Object
{
    CORE_OBJECT(Formatter)
public:
    // The text shown for the value; empty for nil and for values of a kind the formatter
    // does not format.
    [[nodiscard]] virtual QString stringForObjectValue(const core::Id &object) const;
    // The text the user edits; the shown text unless a subclass says otherwise.
    [[nodiscard]] virtual QString editingStringForObjectValue(const core::Id &object) const;
    // Reads the text into *object. NO, with a short fixed text in *error (when given), for a
    // text the format does not accept; *object is then left as it was.
    virtual bool getObjectValueForStringErrorDescription(core::Id *object, const QString &string,
                                                         QString *error) const;
};

} // namespace ui
