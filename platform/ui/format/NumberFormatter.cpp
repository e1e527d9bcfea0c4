/*
 * Shows numbers by a format and reads such texts back into decimal numbers. setFormat takes the
 * format apart once into sections; showing picks a section by the sign of the rounded value and
 * builds the text around its digits. Reading goes the other way: it strips a section's prefix and
 * suffix, checks separators and digits, and builds a plain decimal text. Both directions share the
 * separators and the thousands flag. setFormat sets that flag from the positive section, so a
 * different choice must be made after it.
 */
#include "NumberFormatter.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/DecimalNumber.h>
#include <platform/core/values/String.h>

#include <QLocale>

namespace ui {

CORE_DEFINE_CLASS(NumberFormatter, Formatter, "NumberFormatter")
{
    c.alias(QStringLiteral("NSNumberFormatter"));
    c.method("format", [](NumberFormatter &f) { return core::Id(core::str(f.format())); });
    c.method("setFormat:",
             [](NumberFormatter &f, const core::Id &v) { f.setFormat(core::textOf(v)); });
}

namespace {

const QString InvalidNumber = QStringLiteral("Invalid number");

bool isPlaceholder(QChar c)
{
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

// The number runs from the first placeholder to the last; what stands outside becomes prefix and
// suffix. "-#,##0.00 kg" gives the prefix "-", the suffix " kg", one minimum integer digit, two
// minimum and maximum fraction digits, and grouping.
NumberFormatter::Section parseSection(const QString &text)
{
    NumberFormatter::Section section;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isPlaceholder(text[i])) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // Without a placeholder the whole text is kept as the prefix and shown instead of digits: in
    // "0.00;none;-0.00" a zero shows as "none".
    if (first < 0) {
        section.prefix = text;
        section.isEmpty = text.isEmpty();
        section.literal = !text.isEmpty();
        return section;
    }
    section.isEmpty = false;
    section.prefix = text.left(first);
    section.suffix = text.mid(last + 1);
    bool fraction = false;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            fraction = true;
        } else if (c == u',') {
            // A comma after the point does not turn grouping on, but leaves it on if an earlier
            // comma did.
            section.grouped = !fraction || section.grouped;
        } else if (c == u'0') {
            if (fraction) {
                ++section.minimumFractions;
                ++section.maximumFractions;
            } else {
                ++section.minimumIntegers;
            }
        } else if (c == u'#') {
            if (fraction)
                ++section.maximumFractions;
        }
    }
    return section;
}

// Digits of a non-negative decimal in plain notation, split at the point.
void splitDigits(const QString &plain, QString &integers, QString &fractions)
{
    const qsizetype point = plain.indexOf(u'.');
    integers = point < 0 ? plain : plain.left(point);
    fractions = point < 0 ? QString() : plain.mid(point + 1);
}

} // namespace

NumberFormatter::NumberFormatter()
{
    const QLocale locale = QLocale::system();
    _decimalSeparator = locale.decimalPoint();
    _thousandSeparator = locale.groupSeparator();
    setFormat(QStringLiteral("#,##0.##"));
    // Must follow setFormat, which has just turned the flag on because of the comma in the default
    // format.
    _hasThousandSeparators = false;
}

NumberFormatter::~NumberFormatter() = default;

void NumberFormatter::setFormat(const QString &format)
{
    _format = format;
    const QStringList sections = format.split(u';');
    // value() answers an empty string past the end, so a format with fewer sections needs no
    // bounds checks.
    _positive = parseSection(sections.value(0));
    _hasZero = sections.size() >= 3;
    _hasNegative = sections.size() >= 2;
    _zero = _hasZero ? parseSection(sections.value(1)) : Section();
    // The negative section is the third of three but the second of two.
    _negative =
        _hasNegative ? parseSection(sections.value(sections.size() >= 3 ? 2 : 1)) : Section();
    _hasThousandSeparators = _positive.grouped;
}

void NumberFormatter::setDecimalSeparator(const QString &separator)
{
    _decimalSeparator = separator;
}

void NumberFormatter::setThousandSeparator(const QString &separator)
{
    _thousandSeparator = separator;
}

QString NumberFormatter::stringForObjectValue(const core::Id &object) const
{
    auto number = core::cast<core::Number>(object);
    if (!number)
        return {};
    auto decimal = core::DecimalNumber::decimalNumberWithNumber(number);
    if (!decimal || decimal->isNotANumber())
        return {};
    // Rounding comes before the choice of section, so the sign matches the digits shown: under
    // "0.00", -0.001 becomes zero and takes no minus sign.
    decimal = decimal->decimalNumberByRoundingToScale(_positive.maximumFractions);
    const bool negative = decimal->isNegative() && !decimal->isZero();
    const Section *section = &_positive;
    // An empty zero section, as in "0.0;;-0.0", leaves zeros to the positive section.
    if (decimal->isZero() && _hasZero && !_zero.isEmpty)
        section = &_zero;
    else if (negative && _hasNegative)
        section = &_negative;
    if (section != &_positive)
        decimal = decimal->decimalNumberByRoundingToScale(section->maximumFractions);
    if (section->literal)
        return section->prefix;
    QString integers, fractions;
    // The digits are taken without their sign, which comes from the negative section's own text or
    // the minus sign added at the end.
    splitDigits(negative ? decimal->decimalNumberByNegating()->stringValue()
                         : decimal->stringValue(),
                integers, fractions);
    // Under "#.##" the value 0.5 shows without its leading zero, while a plain 0 keeps it, since
    // otherwise no digit would be left.
    if (integers == QStringLiteral("0") && section->minimumIntegers == 0 && !fractions.isEmpty())
        integers.clear();
    while (integers.size() < section->minimumIntegers)
        integers.prepend(u'0');
    while (fractions.size() < section->minimumFractions)
        fractions.append(u'0');
    if (_hasThousandSeparators && section->grouped) {
        // Works from the right, so an insertion does not shift the places still to come: 1234567
        // is split at 4, then at 1. The at > 0 test prevents a leading separator.
        for (qsizetype at = integers.size() - 3; at > 0; at -= 3)
            integers.insert(at, _thousandSeparator);
    }
    QString text = section->prefix + integers;
    if (!fractions.isEmpty())
        text += _decimalSeparator + fractions;
    text += section->suffix;
    // Negatives without a section of their own take a minus sign.
    if (negative && !_hasNegative)
        text.prepend(u'-');
    return text;
}

bool NumberFormatter::getObjectValueForStringErrorDescription(core::Id *object,
                                                              const QString &string,
                                                              QString *error) const
{
    auto refuse = [error] {
        if (error)
            *error = InvalidNumber;
        return false;
    };
    QString text = string.trimmed();
    if (text.isEmpty()) {
        if (object)
            *object = nullptr;
        return true;
    }
    bool negative = false;
    // Changes the text only when both ends match. A section with neither prefix nor suffix answers
    // false, or it would match every text. The length test keeps one character from serving as
    // both prefix and suffix.
    auto strip = [&text](const Section &section) {
        const QString prefix = section.prefix.trimmed(), suffix = section.suffix.trimmed();
        if ((prefix.isEmpty() && suffix.isEmpty()) || !text.startsWith(prefix) ||
            !text.endsWith(suffix) || text.size() < prefix.size() + suffix.size())
            return false;
        text = text.mid(prefix.size(), text.size() - prefix.size() - suffix.size()).trimmed();
        return true;
    };
    // The negative section is tried first: under "0;(0)" the text "(5)" loses its brackets and
    // reads as -5.
    if (_hasNegative && strip(_negative)) {
        negative = true;
    } else {
        // The result is ignored because the positive prefix and suffix may be left out when
        // typing.
        strip(_positive);
        if (text.startsWith(u'-')) {
            negative = true;
            text = text.mid(1);
        }
    }
    // The integer digits, with thousands separators every three digits when they are used.
    QString integers, fractions;
    // An empty separator would be found at position 0 of any text, so it counts as no point at
    // all.
    const qsizetype point = _decimalSeparator.isEmpty() ? -1 : text.indexOf(_decimalSeparator);
    integers = point < 0 ? text : text.left(point);
    if (point >= 0) {
        fractions = text.mid(point + _decimalSeparator.size());
        if (!_allowsFloats)
            return refuse();
    }
    if (!_thousandSeparator.isEmpty() && integers.contains(_thousandSeparator)) {
        if (!_hasThousandSeparators)
            return refuse();
        const QStringList groups = integers.split(_thousandSeparator);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const qsizetype size = groups[i].size();
            // The first group has one to three digits and the others exactly three: with "," as
            // separator "1,234" passes and "12,34" is refused.
            if ((i == 0 && (size < 1 || size > 3)) || (i > 0 && size != 3))
                return refuse();
        }
        integers = groups.join(QString());
    }
    // Accepts only the digits 0 to 9, so exponents, inner spaces and further signs are refused. An
    // empty text passes, which lets one side of the point be missing.
    auto allDigits = [](const QString &digits) {
        for (QChar c : digits)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    if ((integers.isEmpty() && fractions.isEmpty()) || !allDigits(integers) ||
        !allDigits(fractions) || (point >= 0 && fractions.isEmpty() && integers.isEmpty()))
        return refuse();
    // Rebuilt with "." whatever separator the user typed; a missing integer part becomes "0", so a
    // lone fraction 5 reads as 0.5.
    QString plain = (integers.isEmpty() ? QStringLiteral("0") : integers);
    if (!fractions.isEmpty())
        plain += u'.' + fractions;
    auto value = core::DecimalNumber::decimalNumberWithString(plain);
    if (!value || value->isNotANumber())
        return refuse();
    if (negative)
        value = value->decimalNumberByNegating();
    if (object)
        *object = value;
    return true;
}

} // namespace ui
