/*
 * Writes ranges, points, sizes and rectangles as brace text and reads them back. All readers share
 * numbersIn, which returns exactly the wanted count of numbers, so they index the result without
 * checks and report no failure.
 */
#include "Geometry.h"

#include <QLocale>

#include <ostream>
#include <vector>

namespace core {

namespace {

QString numberText(double v)
{
    // The shortest digits that still read back as the same double, so 0.1 is written "0.1".
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// The numbers of a text in order, as the platform's readers of ranges, points and
// rectangles take them: anything between numbers is ignored.
std::vector<double> numbersIn(QStringView s, size_t wanted)
{
    std::vector<double> out;
    qsizetype i = 0, n = s.size();
    while (i < n && out.size() < wanted) {
        QChar c = s[i];
        // A sign belongs to a number only directly before a digit or a point; otherwise it is
        // skipped like other text.
        bool sign =
            (c == u'-' || c == u'+') && i + 1 < n && (s[i + 1].isDigit() || s[i + 1] == u'.');
        if (!c.isDigit() && !sign && !(c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            ++i;
            continue;
        }
        qsizetype start = i;
        if (sign)
            ++i;
        while (i < n && s[i].isDigit())
            ++i;
        if (i < n && s[i] == u'.') {
            ++i;
            while (i < n && s[i].isDigit())
                ++i;
        }
        // An exponent is taken only when it has a digit: "2e3" is 2000, while "2em" gives 2 and
        // the letters are skipped.
        if (i < n && (s[i] == u'e' || s[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < n && (s[j] == u'+' || s[j] == u'-'))
                ++j;
            if (j < n && s[j].isDigit()) {
                while (j < n && s[j].isDigit())
                    ++j;
                i = j;
            }
        }
        out.push_back(s.mid(start, i - start).toString().toDouble());
    }
    out.resize(wanted, 0.0);
    return out;
}

} // namespace

QString Range::toString() const
{
    return QStringLiteral("{%1, %2}").arg(location).arg(length);
}

Range Range::fromString(QStringView s)
{
    auto v = numbersIn(s, 2);
    // Fractions are cut off towards zero, so "{2.7, 3}" gives {2, 3}. Text without numbers gives
    // {0, 0}, not notFound().
    return {qsizetype(v[0]), qsizetype(v[1])};
}

QString Point::toString() const
{
    return QStringLiteral("{%1, %2}").arg(numberText(x), numberText(y));
}

Point Point::fromString(QStringView s)
{
    auto v = numbersIn(s, 2);
    return {v[0], v[1]};
}

QString Size::toString() const
{
    return QStringLiteral("{%1, %2}").arg(numberText(width), numberText(height));
}

Size Size::fromString(QStringView s)
{
    auto v = numbersIn(s, 2);
    return {v[0], v[1]};
}

QString Rect::toString() const
{
    return QStringLiteral("{%1, %2}").arg(origin.toString(), size.toString());
}

Rect Rect::fromString(QStringView s)
{
    // Inner braces are ignored like any separator, so the order alone decides: x, y, width,
    // height.
    auto v = numbersIn(s, 4);
    return {v[0], v[1], v[2], v[3]};
}

// GoogleTest finds these overloads through the argument's namespace, so they must stay in core.
void PrintTo(const Range &r, std::ostream *os)
{
    *os << r.toString().toStdString();
}

void PrintTo(const Point &p, std::ostream *os)
{
    *os << p.toString().toStdString();
}

void PrintTo(const Size &s, std::ostream *os)
{
    *os << s.toString().toStdString();
}

void PrintTo(const Rect &r, std::ostream *os)
{
    *os << r.toString().toStdString();
}

} // namespace core
