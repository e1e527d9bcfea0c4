#pragma once

#include "Formatter.h"

namespace ui {

// Shows numbers in a format of up to three sections separated by ";": positive, zero and
// negative ("#,##0.00;0.00;-#,##0.00"); with two sections the second is for negatives, with
// one the negatives take it after a "-". In a section "0" is a digit always shown, "#" a
// digit shown when needed, "," asks for thousands separators and "." places the decimal
// separator; other characters stand as they are. The separators shown and read are the
// formatter's (the locale's until set). Texts read into exact decimal numbers; a text the
// format does not accept is refused with "Invalid number", and an empty text reads as nil.
class UI_EXPORT NumberFormatter : public Formatter
{
    CORE_OBJECT(NumberFormatter)
public:
    NumberFormatter();
    ~NumberFormatter() override;

    [[nodiscard]] const QString &format() const { return _format; }
    void setFormat(const QString &format);
    [[nodiscard]] const QString &decimalSeparator() const { return _decimalSeparator; }
    void setDecimalSeparator(const QString &separator);
    [[nodiscard]] const QString &thousandSeparator() const { return _thousandSeparator; }
    void setThousandSeparator(const QString &separator);
    [[nodiscard]] bool hasThousandSeparators() const { return _hasThousandSeparators; }
    void setHasThousandSeparators(bool flag) { _hasThousandSeparators = flag; }
    // YES unless set: NO refuses texts with a fraction.
    [[nodiscard]] bool allowsFloats() const { return _allowsFloats; }
    void setAllowsFloats(bool flag) { _allowsFloats = flag; }

    [[nodiscard]] QString stringForObjectValue(const core::Id &object) const override;
    bool getObjectValueForStringErrorDescription(core::Id *object, const QString &string,
                                                 QString *error) const override;

    // One section of the format, taken apart.
    struct Section
    {
        QString prefix, suffix;   // characters standing before and after the number
        int minimumIntegers = 0;  // "0"s before the point
        int minimumFractions = 0; // "0"s after the point
        int maximumFractions = 0; // "0"s and "#"s after the point
        bool grouped = false;     // a "," in the number
        bool isEmpty = true;
        bool literal = false; // no placeholder: the text stands for the value
    };

private:
    QString _format;
    Section _positive, _zero, _negative;
    bool _hasZero = false, _hasNegative = false;
    QString _decimalSeparator;
    QString _thousandSeparator;
    bool _hasThousandSeparators = false;
    bool _allowsFloats = true;
};

} // namespace ui
