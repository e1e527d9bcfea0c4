/*
 * Turns dates into text and text back into calendar dates, both through the one stored format. For
 * display the value is cast to a date and rewrapped as a calendar date, which writes itself in
 * that format. For reading the text is trimmed first, and the outcome is a date, nil for blank
 * text, or a refusal.
 */
#include "DateFormatter.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/String.h>

namespace ui {

CORE_DEFINE_CLASS(DateFormatter, Formatter, "DateFormatter")
{
    c.alias(QStringLiteral("NSDateFormatter"));
    c.method("dateFormat", [](DateFormatter &f) { return core::Id(core::str(f.dateFormat())); });
    c.method("allowsNaturalLanguage", &DateFormatter::allowsNaturalLanguage);
}

DateFormatter::DateFormatter() : _format(core::CalendarDate::DefaultCalendarFormat) {}

DateFormatter::DateFormatter(const QString &format, bool allowsNaturalLanguage)
    : _format(format), _naturalLanguage(allowsNaturalLanguage)
{
}

DateFormatter::~DateFormatter() = default;

core::Ref<DateFormatter>
DateFormatter::initWithDateFormatAllowNaturalLanguage(const QString &format, bool flag)
{
    return core::make<DateFormatter>(format, flag);
}

QString DateFormatter::stringForObjectValue(const core::Id &object) const
{
    auto date = core::cast<core::Date>(object);
    // Nil and values that are not dates show as empty text rather than raising.
    if (!date)
        return {};
    return core::CalendarDate::dateWithDate(date)->descriptionWithCalendarFormat(_format);
}

bool DateFormatter::getObjectValueForStringErrorDescription(core::Id *object, const QString &string,
                                                            QString *error) const
{
    const QString text = string.trimmed();
    if (text.isEmpty()) {
        // A caller may pass no object just to check a text; blank input still counts as accepted.
        if (object)
            *object = nullptr;
        return true;
    }
    auto date = core::CalendarDate::dateWithStringCalendarFormat(text, _format);
    if (!date) {
        // On refusal *object is not touched, so the caller keeps its earlier value.
        if (error)
            *error = QStringLiteral("Invalid date");
        return false;
    }
    if (object)
        *object = date;
    return true;
}

} // namespace ui
