/*
 * Converts by setting one side of a hidden text field and reading the other: text in and object
 * out, or the reverse. The set-up methods decide which formatter the field carries, and the latest
 * one called holds for all later conversions. Both directions overwrite the same field, so no
 * conversion depends on the one before.
 */
#include "FBFormatter.h"

#include <platform/ui/controls/TextField.h>
#include <platform/ui/format/DateFormatter.h>
#include <platform/ui/format/NumberFormatter.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/String.h>

namespace panelore {

CORE_DEFINE_CLASS(FBFormatter, core::Object, "FBFormatter")
{
    c.method("objectValueForString:", [](FBFormatter &f, const core::Id &string) {
        return f.objectValueForString(core::textOf(string));
    });
    c.method("stringForObjectValue:", [](FBFormatter &f, const core::Id &value) {
        return core::Id(core::str(f.stringForObjectValue(value)));
    });
}

// The field exists from the start, so converting before any set-up finds one without a formatter.
FBFormatter::FBFormatter() : _textField(core::make<ui::TextField>()) {}

FBFormatter::~FBFormatter() = default;

QString FBFormatter::decimalSeparator()
{
    return core::make<ui::NumberFormatter>()->decimalSeparator();
}

void FBFormatter::setNumberFormat(const QString &format)
{
    // Null separators tell the method below to leave the formatter's own in place. Under a ","
    // locale, "1,5" therefore reads as one and a half.
    if (decimalSeparator() == QLatin1String("."))
        setNumberFormatDecimalSeparatorThousandSeparator(format, QString(), QString());
    else
        setNumberFormatDecimalSeparatorThousandSeparator(format, QStringLiteral(","),
                                                         QStringLiteral("."));
}

void FBFormatter::setNumberFormatDecimalSeparatorThousandSeparator(const QString &format,
                                                                   const QString &decimalSeparator,
                                                                   const QString &thousandSeparator)
{
    auto formatter = core::make<ui::NumberFormatter>();
    formatter->setFormat(format);
    // Only null means "keep": an empty text that is not null is still handed to the formatter.
    if (!decimalSeparator.isNull())
        formatter->setDecimalSeparator(decimalSeparator);
    if (!thousandSeparator.isNull())
        formatter->setThousandSeparator(thousandSeparator);
    // A new field also drops the text and value entered under the former formatter.
    _textField = core::make<ui::TextField>();
    _textField->setFormatter(formatter);
}

void FBFormatter::setDateFormat(const QString &format)
{
    _textField = core::make<ui::TextField>();
    _textField->setFormatter(
        ui::DateFormatter::initWithDateFormatAllowNaturalLanguage(format, true));
}

core::Id FBFormatter::objectValueForString(const QString &string)
{
    _textField->setStringValue(string);
    return _textField->objectValue();
}

QString FBFormatter::stringForObjectValue(const core::Id &value)
{
    _textField->setObjectValue(value);
    return _textField->stringValue();
}

} // namespace panelore
