/*
 * Expands a printf-like format into a QString, taking typed arguments instead of C varargs. The
 * main loop copies literal text and hands each % to parseSpec, which fills a Conversion and takes
 * any * values from the argument list. Then emitSpec picks the emitter for the conversion letter,
 * which takes its own argument and pads the result. A shared cursor moves through the arguments,
 * so the order of these calls decides which argument goes where. A malformed specification, a
 * missing argument or one of the wrong kind raises InvalidArgumentException.
 */
#include "Format.h"

#include "platform/core/runtime/Exception.h"
#include "platform/core/values/Number.h"
#include "platform/core/values/String.h"

#include <charconv>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace core {

namespace detail {

Argument formatArgument(const QString &s)
{
    return Argument(Id(new String(s)));
}

Argument formatArgument(const char *s)
{
    // Null is passed on as a null argument, since fromUtf8 would make it an empty text and the
    // difference would be lost.
    if (!s)
        return Argument(nullptr);
    return Argument(Id(new String(QString::fromUtf8(s))));
}

} // namespace detail

namespace {

// Widths and precisions above this come from a broken or hostile format.
constexpr int MaxWidth = 100000;

// What one specification asks for; a fresh one is made for each %, so no flag carries over to the
// next.
struct Conversion
{
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool blank = false;
    bool alternate = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: "%f" writes six decimals and "%.0f"
    // none.
    int precision = -1;
    int lengthBits = 32; // for the wrap of negative values under %u %x
    char16_t conversion = 0;
};

// Serves one run: the argument cursor and the output are not reset. It keeps a reference to the
// format and a view of the arguments, so both must outlive it.
class Formatter
{
public:
    Formatter(const QString &fmt, std::span<const Argument> args) : _fmt(fmt), _args(args) {}

    QString run()
    {
        const QChar *p = _fmt.constData();
        const qsizetype n = _fmt.size();
        // Only a guess of eight units per argument to save reallocations; the output may grow
        // beyond it.
        _out.reserve(n + qsizetype(_args.size()) * 8);
        qsizetype i = 0;
        while (i < n) {
            qsizetype start = i;
            while (i < n && p[i] != u'%')
                ++i;
            if (i > start)
                _out.append(p + start, i - start);
            if (i >= n)
                break;
            // Remembered so that error messages can quote the specification from its % on.
            _specStart = i;
            ++i;
            Conversion conversion;
            i = parseSpec(i, conversion);
            emitSpec(conversion);
        }
        return _out;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // Both texts go into one arg call, which replaces the markers in a single pass. Chained
        // calls would also replace a "%1" that occurs in the format itself.
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("format \"%1\": %2").arg(_fmt, what));
    }

    QString specText(qsizetype end) const { return _fmt.mid(_specStart, end - _specStart); }

    // Hands out the arguments in order. Since the cursor has moved on afterwards, _next is then
    // the one-based number of the argument just taken, which the error messages rely on.
    const Argument &next(const QString &forWhat)
    {
        if (_next >= _args.size())
            fail(QStringLiteral("missing argument for %1").arg(forWhat));
        return _args[_next++];
    }

    // Takes a width or precision from the arguments. It runs during parsing, so "%*.*f" uses up
    // the width, then the precision, then the value.
    int starValue(qsizetype end)
    {
        const Argument &a = next(specText(end));
        if (!isNumeric(a))
            fail(QStringLiteral("argument %1 cannot serve as the * of %2")
                     .arg(_next)
                     .arg(specText(end)));
        long long v = a.longLongValue();
        // Checked while still a long long, so the narrowing to int loses nothing.
        if (v > MaxWidth || v < -MaxWidth)
            fail(QStringLiteral("width or precision too large"));
        return int(v);
    }

    // Reads decimal digits and moves i past them. Without digits it returns 0, so "%.f" has
    // precision 0. Testing the limit at each digit keeps v from overflowing on a long row of
    // digits.
    int number(qsizetype &i)
    {
        const QChar *p = _fmt.constData();
        long long v = 0;
        while (i < _fmt.size() && p[i] >= u'0' && p[i] <= u'9') {
            v = v * 10 + (p[i].unicode() - u'0');
            if (v > MaxWidth)
                fail(QStringLiteral("width or precision too large"));
            ++i;
        }
        return int(v);
    }

    // Reads flags, width, precision, length modifier and conversion letter, in that order, from
    // just after the %. Returns the index after the letter; whether the letter is known is left to
    // emitSpec.
    qsizetype parseSpec(qsizetype i, Conversion &conversion)
    {
        const QChar *p = _fmt.constData();
        const qsizetype n = _fmt.size();
        // Flags may come in any order and repeat. A 0 here is a flag, so "%08d" gives zero padding
        // and width 8, while the 0 in "%10d" belongs to the width.
        for (; i < n; ++i) {
            char16_t c = p[i].unicode();
            if (c == u'-')
                conversion.left = true;
            else if (c == u'0')
                conversion.zero = true;
            else if (c == u'+')
                conversion.plus = true;
            else if (c == u' ')
                conversion.blank = true;
            else if (c == u'#')
                conversion.alternate = true;
            else
                break;
        }
        if (i < n && p[i] == u'*') {
            ++i;
            int w = starValue(i);
            // A negative * width means left alignment: -6 acts like the flag '-' with width 6.
            if (w < 0) {
                conversion.left = true;
                w = -w;
            }
            conversion.width = w;
        } else {
            conversion.width = number(i);
        }
        if (i < n && p[i] == u'.') {
            ++i;
            if (i < n && p[i] == u'*') {
                ++i;
                int pr = starValue(i);
                // A negative * precision counts as none given.
                conversion.precision = pr < 0 ? -1 : pr;
            } else {
                conversion.precision = number(i);
            }
        }
        // Length modifiers matter only for how a negative value wraps under %u and %x.
        if (i < n && p[i] == u'h') {
            ++i;
            conversion.lengthBits = 16;
            if (i < n && p[i] == u'h') {
                ++i;
                conversion.lengthBits = 8;
            }
        } else if (i < n && p[i] == u'l') {
            ++i;
            conversion.lengthBits = 64;
            if (i < n && p[i] == u'l')
                ++i;
        } else if (i < n && (p[i] == u'q' || p[i] == u'z')) {
            ++i;
            conversion.lengthBits = 64;
        }
        // Also catches a lone % as the last character.
        if (i >= n)
            fail(QStringLiteral("incomplete conversion %1 at the end").arg(specText(i)));
        conversion.conversion = p[i].unicode();
        ++i;
        // Must be set before emitSpec runs, as its emitters quote the specification up to here.
        _specEnd = i;
        return i;
    }

    // Accepts plain scalars and Number objects. A nil object fails the cast and is not numeric.
    static bool isNumeric(const Argument &a)
    {
        if (a.isScalar())
            return true;
        return a.isObject() && dynamic_cast<const Number *>(a.object().get());
    }

    // Call it only after next has taken the argument, because the message uses the cursor as its
    // number.
    [[noreturn]] void cannotServe(const Argument &a)
    {
        QString what;
        if (a.isObject())
            what = a.object() ? a.object()->className() : QStringLiteral("nil");
        else if (a.isVoid())
            what = QStringLiteral("void");
        else
            what = QStringLiteral("scalar");
        fail(QStringLiteral("argument %1 (%2) cannot serve %3")
                 .arg(_next)
                 .arg(what, specText(_specEnd)));
    }

    // Appends what is missing between len and the width; text already as wide gets nothing and is
    // never cut.
    void pad(qsizetype len, const Conversion &conversion, QChar fill = u' ')
    {
        for (qsizetype k = len; k < conversion.width; ++k)
            _out.append(fill);
    }

    void appendPadded(QStringView text, const Conversion &conversion)
    {
        if (!conversion.left)
            pad(text.size(), conversion);
        _out.append(text);
        if (conversion.left)
            pad(text.size(), conversion);
    }

    // Sign and digits already separated; applies width, '0' and '-'.
    void appendNumber(const char *sign, const char *prefix, const char *digits, size_t ndigits,
                      const Conversion &conversion, bool zeroAllowed)
    {
        size_t ls = std::strlen(sign), lp = std::strlen(prefix);
        qsizetype len = qsizetype(ls + lp + ndigits);
        // Tested before the zero flag, so '-' wins when both are given.
        if (conversion.left) {
            _out.append(QLatin1StringView(sign, qsizetype(ls)));
            _out.append(QLatin1StringView(prefix, qsizetype(lp)));
            _out.append(QLatin1StringView(digits, qsizetype(ndigits)));
            pad(len, conversion);
            return;
        }
        // Zeros go between the prefix and the digits: "%#08x" with 255 gives 0x0000ff.
        if (conversion.zero && zeroAllowed) {
            _out.append(QLatin1StringView(sign, qsizetype(ls)));
            _out.append(QLatin1StringView(prefix, qsizetype(lp)));
            pad(len, conversion, u'0');
            _out.append(QLatin1StringView(digits, qsizetype(ndigits)));
            return;
        }
        pad(len, conversion);
        _out.append(QLatin1StringView(sign, qsizetype(ls)));
        _out.append(QLatin1StringView(prefix, qsizetype(lp)));
        _out.append(QLatin1StringView(digits, qsizetype(ndigits)));
    }

    // Sign and magnitude are kept apart so that one type covers the full range of both signed and
    // unsigned 64-bit values.
    struct IntValue
    {
        bool negative = false;
        unsigned long long magnitude = 0;
    };

    static IntValue integerOf(const Argument &a)
    {
        IntValue v;
        bool unsignedKind = isUnsignedTypeCode(a.type());
        if (a.isObject()) {
            auto *n = dynamic_cast<const Number *>(a.object().get());
            unsignedKind = n && n->kind() == Number::Kind::UnsignedLongLong;
        }
        // Unsigned kinds skip the signed read, where values above the long long maximum would not
        // fit.
        if (unsignedKind) {
            v.magnitude = a.unsignedLongLongValue();
            return v;
        }
        long long s = a.longLongValue();
        v.negative = s < 0;
        // Negates in unsigned arithmetic, because negating the lowest long long as signed would
        // overflow. Its magnitude comes out as 2^63.
        v.magnitude = v.negative ? 0ULL - (unsigned long long)s : (unsigned long long)s;
        return v;
    }

    void emitInteger(const Conversion &conversion, const Argument &a)
    {
        if (!isNumeric(a))
            cannotServe(a);
        IntValue v = integerOf(a);
        char16_t c = conversion.conversion;
        const char *sign = "";
        const char *prefix = "";
        unsigned long long m = v.magnitude;
        int base = 10;
        bool upper = false;
        if (c == u'd' || c == u'i') {
            if (v.negative)
                sign = "-";
            else if (conversion.plus)
                sign = "+";
            else if (conversion.blank)
                sign = " ";
        } else {
            if (v.negative) {
                // A negative value read as unsigned wraps at the width its modifier names,
                // unless it does not fit there.
                unsigned long long twos = 0ULL - m;
                // With -1 under %hhx, m is 1 and the limit 128, so the mask leaves ff. With -200,
                // m exceeds 128 and the full 64-bit pattern ffffffffffffff38 stays. Values that
                // are not negative are not masked at all.
                if (conversion.lengthBits < 64) {
                    unsigned long long limit = 1ULL << (conversion.lengthBits - 1);
                    if (m <= limit)
                        twos &= (1ULL << conversion.lengthBits) - 1;
                }
                m = twos;
            }
            if (c == u'x' || c == u'X') {
                base = 16;
                upper = c == u'X';
                // Zero gets no prefix, even with '#'.
                if (conversion.alternate && m != 0)
                    prefix = upper ? "0X" : "0x";
            }
        }
        char buf[32];
        size_t nd = 0;
        const char *digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char rev[32];
        unsigned long long t = m;
        // Yields the digits lowest first, and none for zero; the minimum count below supplies its
        // "0".
        while (t) {
            rev[nd++] = digitsOf[t % unsigned(base)];
            t /= unsigned(base);
        }
        // Precision is the least number of digits: "%.5d" with 42 gives 00042. Without one the
        // least is 1, and "%.0d" with zero writes no digit.
        size_t want = conversion.precision < 0 ? 1 : size_t(conversion.precision);
        if (m == 0 && conversion.precision == 0)
            want = 0;
        // A string rather than a fixed buffer, since the precision may ask for up to MaxWidth
        // zeros.
        std::string digits;
        if (want > nd)
            digits.assign(want - nd, '0');
        for (size_t k = nd; k > 0; --k)
            buf[nd - k] = rev[k - 1];
        digits.append(buf, nd);
        // A given precision switches zero padding off: "%08.3d" with 5 gives five blanks and 005.
        appendNumber(sign, prefix, digits.data(), digits.size(), conversion,
                     conversion.precision < 0);
    }

    void emitFloat(const Conversion &conversion, const Argument &a)
    {
        if (!isNumeric(a))
            cannotServe(a);
        double d = a.doubleValue();
        char16_t c = conversion.conversion;
        bool upper = c == u'E' || c == u'G' || c == u'F';
        int precision = conversion.precision < 0 ? 6 : conversion.precision;
        const char *sign = "";
        // signbit also sees the sign of negative zero, which a comparison with 0 would miss. A NaN
        // never gets a minus.
        if (std::signbit(d) && !std::isnan(d))
            sign = "-";
        else if (conversion.plus)
            sign = "+";
        else if (conversion.blank)
            sign = " ";
        // The sign is written separately so that zero padding can go between it and the digits.
        double mag = std::fabs(d);
        std::string buf;
        bool finite = std::isfinite(mag);
        if (!finite) {
            buf = std::isnan(mag) ? "nan" : "inf";
        } else {
            std::chars_format f = std::chars_format::fixed;
            if (c == u'e' || c == u'E')
                f = std::chars_format::scientific;
            else if (c == u'g' || c == u'G')
                f = std::chars_format::general;
            // Fixed notation needs up to 309 digits before the point for the largest double, then
            // the point and the decimals; 400 extra characters cover that.
            buf.resize(size_t(precision) + 400);
            auto r = std::to_chars(buf.data(), buf.data() + buf.size(), mag, f, precision);
            buf.resize(size_t(r.ptr - buf.data()));
        }
        // Affects the exponent letter and the words inf and nan; digits stay as they are.
        if (upper)
            for (char &ch : buf)
                ch = char(std::toupper(static_cast<unsigned char>(ch)));
        // Infinity and NaN are padded with blanks even under the 0 flag.
        appendNumber(sign, "", buf.data(), buf.size(), conversion, finite);
    }

    void emitChar(const Conversion &conversion, const Argument &a)
    {
        if (!isNumeric(a))
            cannotServe(a);
        long long v = a.longLongValue();
        // Maps -128 to -1 onto 128 to 255, so -23 becomes 233, the code point of é.
        if (v < 0 && v >= -128)
            v += 256; // a signed char
        // Surrogates are refused because alone they are not code points.
        if (v < 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))
            fail(QStringLiteral("argument %1 is no character for %2")
                     .arg(_next)
                     .arg(specText(_specEnd)));
        char32_t cp = char32_t(v);
        // A code point above U+FFFF becomes two UTF-16 units, and both count towards the width.
        QString s = QString::fromUcs4(&cp, 1);
        appendPadded(s, conversion);
    }

    void emitText(const Conversion &conversion, QString text)
    {
        // For text the precision is a maximum, counted in UTF-16 units: "%.3s" with "window" gives
        // win. The width is applied to what remains.
        if (conversion.precision >= 0 && text.size() > conversion.precision)
            text.truncate(conversion.precision);
        appendPadded(text, conversion);
    }

    void emitSpec(const Conversion &conversion)
    {
        switch (conversion.conversion) {
        // Takes no argument for itself, and width and flags have no effect, so "%5%" writes a
        // single %.
        case u'%':
            _out.append(u'%');
            return;
        case u'@': {
            const Argument &a = next(specText(_specEnd));
            if (a.isVoid())
                cannotServe(a);
            emitText(conversion, describe(a.object()));
            return;
        }
        case u's': {
            const Argument &a = next(specText(_specEnd));
            if (!a.isObject())
                cannotServe(a);
            Id o = a.object();
            if (!o) {
                emitText(conversion, QStringLiteral("(null)"));
                return;
            }
            // Only String objects serve %s; other objects need %@, which writes their description.
            auto *s = dynamic_cast<const String *>(o.get());
            if (!s)
                cannotServe(a);
            emitText(conversion, s->string());
            return;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
            emitInteger(conversion, next(specText(_specEnd)));
            return;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
            emitFloat(conversion, next(specText(_specEnd)));
            return;
        case u'c':
            emitChar(conversion, next(specText(_specEnd)));
            return;
        default:
            fail(QStringLiteral("unknown conversion %1").arg(specText(_specEnd)));
        }
    }

    // Refers to the caller's string, so the object must not be kept beyond the call that made it.
    const QString &_fmt;
    std::span<const Argument> _args;
    size_t _next = 0;
    qsizetype _specStart = 0;
    qsizetype _specEnd = 0;
    QString _out;
};

} // namespace

QString format(const QString &fmt, std::span<const Argument> args)
{
    return Formatter(fmt, args).run();
}

} // namespace core
