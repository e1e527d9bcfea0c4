#pragma once

#include "Formatter.h"

namespace ui {

// Shows dates in a calendar format ("%d.%m.%Y" and the other directives of calendar dates)
// and reads texts written in it into calendar dates that keep the format. A text that does
// not match the format whole, or names an impossible date, is refused with "Invalid date";
// an empty text reads as nil. The natural-language flag is kept and answered as set; texts
// are read in the format alone either way, since guessing at free-form dates would answer
// dates the user did not mean.
class UI_EXPORT DateFormatter : public Formatter
{
    CORE_OBJECT(DateFormatter)
public:
    DateFormatter();
    DateFormatter(const QString &format, bool allowsNaturalLanguage);
    ~DateFormatter() override;
    static core::Ref<DateFormatter> initWithDateFormatAllowNaturalLanguage(const QString &format,
                                                                           bool flag);

    [[nodiscard]] const QString &dateFormat() const { return _format; }
    void setDateFormat(const QString &format) { _format = format; }
    [[nodiscard]] bool allowsNaturalLanguage() const { return _naturalLanguage; }
    void setAllowsNaturalLanguage(bool flag) { _naturalLanguage = flag; }

    [[nodiscard]] QString stringForObjectValue(const core::Id &object) const override;
    bool getObjectValueForStringErrorDescription(core::Id *object, const QString &string,
                                                 QString *error) const override;

private:
    QString _format;
    bool _naturalLanguage = false;
};

} // namespace ui
