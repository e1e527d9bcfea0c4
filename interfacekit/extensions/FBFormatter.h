#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace ui {
class TextField;
}

namespace panelore {

// Converts between texts and numbers or dates with the platform's formatters, through a
// text field that is never shown: its cell carries the formatter in use. Each set-up
// replaces the field by a new one. Before any set-up texts are read as themselves.
class PANELORE_EXPORT FBFormatter : public core::Object
{
    CORE_OBJECT(FBFormatter)
public:
    FBFormatter();
    ~FBFormatter() override;

    // The decimal separator of the user's locale, as the number formatter takes it.
    [[nodiscard]] static QString decimalSeparator();

    // With the locale's "." the format alone; under any other separator "," reads as the
    // decimal separator and "." as the thousands separator.
    void setNumberFormat(const QString &format);
    // A null separator keeps the locale's.
    void setNumberFormatDecimalSeparatorThousandSeparator(const QString &format,
                                                          const QString &decimalSeparator,
                                                          const QString &thousandSeparator);
    // A calendar format ("%d.%m.%Y"), natural-language input allowed.
    void setDateFormat(const QString &format);

    // What the formatter makes of the text; nil when it refuses it.
    [[nodiscard]] core::Id objectValueForString(const QString &string);
    [[nodiscard]] QString stringForObjectValue(const core::Id &value);

private:
    core::Ref<ui::TextField> _textField;
};

} // namespace panelore
