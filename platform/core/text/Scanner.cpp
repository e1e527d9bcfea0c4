/*
 * Reads words, runs of characters and numbers off a text, one item per call, moving a shared
 * position forward. A scan takes its start from skipped(), looks ahead with local indices and
 * writes _location only once the item is certain, which is how a failed scan leaves no trace.
 * Integers go through scanSigned; floats go through scanDouble, which has scanDecimalText cut out
 * the numeral before converting it. Positions count UTF-16 units, and the case setting affects
 * only scanString and scanUpToString.
 */
#include "Scanner.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/runtime/Exception.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace core {

CORE_DEFINE_CLASS(Scanner, Object, "Scanner")
{
    c.alias(QStringLiteral("NSScanner"));
}

namespace {

// Limited to '0' to '9' because callers compute a digit's value as its distance from u'0' and
// convert numerals through Latin-1; digits of other scripts would break both.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Gives 0 to 15, or -1 for anything else, so callers test the sign to find the end of a number.
int hexDigit(QChar c)
{
    char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

Scanner::Scanner() : _skip(CharacterSet::whitespaceAndNewlineCharacterSet()) {}

Scanner::Scanner(QString s)
    : _string(std::move(s)), _skip(CharacterSet::whitespaceAndNewlineCharacterSet())
{
}

// The length itself is a valid location: it means the end, where the scans find nothing.
void Scanner::setScanLocation(qsizetype location)
{
    if (location < 0 || location > chars().size())
        Exception::raise(RangeException,
                         QStringLiteral("scan location %1 out of bounds; string length %2")
                             .arg(location)
                             .arg(chars().size()));
    _location = location;
}

// Only computes the position and never stores it, so a caller can still fail without having moved.
// With a nil set it is the current location.
qsizetype Scanner::skipped() const
{
    qsizetype i = _location;
    if (_skip)
        while (i < chars().size() && _skip->characterIsMember(chars()[i]))
            ++i;
    return i;
}

bool Scanner::isAtEnd() const
{
    return skipped() >= chars().size();
}

// An empty text never matches. What is handed out is the scanned text's own spelling: looking for
// "abc" in "ABC" without case sensitivity gives "ABC".
bool Scanner::scanString(const QString &s, QString *into)
{
    qsizetype p = skipped();
    if (s.isEmpty() || p + s.size() > chars().size())
        return false;
    QStringView found = chars().mid(p, s.size());
    if (found.compare(s, _caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) != 0)
        return false;
    if (into)
        *into = found.toString();
    _location = p + s.size();
    return true;
}

// Skipping comes first, so leading characters that are in both sets are dropped and not returned;
// once the run has begun, such characters belong to it.
bool Scanner::scanCharactersFromSet(const Ref<CharacterSet> &set, QString *into)
{
    qsizetype p = skipped(), q = p;
    while (q < chars().size() && set->characterIsMember(chars()[q]))
        ++q;
    if (q == p)
        return false;
    if (into)
        *into = chars().mid(p, q - p).toString();
    _location = q;
    return true;
}

bool Scanner::scanUpToString(const QString &s, QString *into)
{
    qsizetype p = skipped();
    // An empty text counts as never found, so the rest of the string is taken. The search starts
    // after the skipped characters, hence a match right there leaves nothing to return and the
    // scan fails.
    qsizetype q =
        s.isEmpty()
            ? -1
            : chars().indexOf(s, p, _caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    if (q < 0)
        q = chars().size();
    if (q == p)
        return false;
    if (into)
        *into = chars().mid(p, q - p).toString();
    _location = q;
    return true;
}

// The complement of scanCharactersFromSet: it stops before the first member of the set and leaves
// that character to be scanned next.
bool Scanner::scanUpToCharactersFromSet(const Ref<CharacterSet> &set, QString *into)
{
    qsizetype p = skipped(), q = p;
    while (q < chars().size() && !set->characterIsMember(chars()[q]))
        ++q;
    if (q == p)
        return false;
    if (into)
        *into = chars().mid(p, q - p).toString();
    _location = q;
    return true;
}

// Collects the digits as an unsigned magnitude and applies the sign last, so that the most
// negative value, whose magnitude does not fit T, can be read too. A sign without a digit directly
// after it fails.
template <class T> bool Scanner::scanSigned(T *value)
{
    qsizetype i = skipped();
    bool negative = false;
    if (i < chars().size() && (chars()[i] == u'+' || chars()[i] == u'-')) {
        negative = chars()[i] == u'-';
        ++i;
    }
    if (i >= chars().size() || !isAsciiDigit(chars()[i]))
        return false;
    // The magnitude saturates at the limit of the sign's side.
    using U = std::make_unsigned_t<T>;
    // The negative side reaches one further: for a 32-bit int the limits are 2147483647 and
    // 2147483648.
    const U limit =
        negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
    U magnitude = 0;
    for (; i < chars().size() && isAsciiDigit(chars()[i]); ++i) {
        U d = U(chars()[i].unicode() - u'0');
        // The test is made before multiplying, so the product cannot wrap. With limit 2147483647
        // and magnitude 214748364, a next digit 7 passes and gives the limit exactly, while 8
        // saturates. Once at the limit, further digits keep it there.
        magnitude = magnitude > (limit - d) / 10 ? limit : magnitude * 10 + d;
    }
    _location = i;
    if (value) {
        // The lowest value is assigned directly, since its magnitude cannot be converted to T and
        // negated.
        if (negative)
            *value = magnitude == U(std::numeric_limits<T>::max()) + 1
                         ? std::numeric_limits<T>::min()
                         : T(-T(magnitude));
        else
            *value = T(magnitude);
    }
    return true;
}

bool Scanner::scanInt(int *value)
{
    return scanSigned(value);
}

bool Scanner::scanLongLong(long long *value)
{
    return scanSigned(value);
}

bool Scanner::scanHexInt(unsigned *value)
{
    qsizetype i = skipped();
    // The prefix is passed over only when a hexadecimal digit follows. In "0xg" the "0" is
    // therefore read as the number and the position stops at the "x".
    if (i + 2 < chars().size() && chars()[i] == u'0' &&
        (chars()[i + 1] == u'x' || chars()[i + 1] == u'X') && hexDigit(chars()[i + 2]) >= 0)
        i += 2;
    if (i >= chars().size() || hexDigit(chars()[i]) < 0)
        return false;
    unsigned long long v = 0;
    const unsigned long long limit = std::numeric_limits<unsigned>::max();
    // Once v exceeds the 32-bit limit it stops growing, yet the loop goes on consuming digits. The
    // largest step, 0xFFFFFFFF * 16 + 15, still fits 64 bits.
    for (; i < chars().size() && hexDigit(chars()[i]) >= 0; ++i)
        v = v > limit ? v : v * 16 + unsigned(hexDigit(chars()[i]));
    _location = i;
    if (value)
        *value = v > limit ? unsigned(limit) : unsigned(v);
    return true;
}

// Finds the extent of a numeral and moves past it without computing its value. Digits on both
// sides of the point count together, so "5." and ".5" are accepted and "." is not. The text
// pointer must not be null.
bool Scanner::scanDecimalText(QString *text)
{
    qsizetype start = skipped(), i = start, n = chars().size();
    if (i < n && (chars()[i] == u'+' || chars()[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < n && isAsciiDigit(chars()[i]))
        ++i, ++digits;
    if (i < n && chars()[i] == u'.') {
        qsizetype j = i + 1;
        while (j < n && isAsciiDigit(chars()[j]))
            ++j, ++digits;
        if (digits > 0)
            i = j;
    }
    if (digits == 0)
        return false;
    // The exponent is taken only if it has a digit; in "1e+x" the numeral is "1" and the position
    // stays at the "e".
    if (i < n && (chars()[i] == u'e' || chars()[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (chars()[j] == u'+' || chars()[j] == u'-'))
            ++j;
        if (j < n && isAsciiDigit(chars()[j])) {
            while (j < n && isAsciiDigit(chars()[j]))
                ++j;
            i = j;
        }
    }
    *text = chars().mid(start, i - start).toString();
    _location = i;
    return true;
}

bool Scanner::scanDouble(double *value)
{
    QString text;
    if (!scanDecimalText(&text))
        return false;
    // The position has already moved by now; without a receiver only the conversion is left out.
    if (!value)
        return true;
    QByteArray bytes = text.toLatin1();
    const char *b = bytes.constData(), *e = b + bytes.size();
    // std::from_chars accepts a leading minus but no plus.
    if (*b == '+')
        ++b;
    double d = 0;
    auto [ptr, ec] = std::from_chars(b, e, d);
    if (ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: infinity or zero, with the sign. The
        // decimal position of the first significant digit tells which.
        long long position = 0; // of the first non-zero digit, 1 = just before the point
        // Examples of the position: "123" gives 3, "0.5" gives 0, "0.001" gives -2. Adding the
        // exponent gives the magnitude: "123e400" yields 403 and so infinity, "0.001e-400" yields
        // -402 and so zero.
        bool seenPoint = false, seenDigit = false;
        qsizetype k = 0;
        for (; k < bytes.size() && bytes[k] != 'e' && bytes[k] != 'E'; ++k) {
            char c = bytes[k];
            if (c == '.')
                seenPoint = true;
            else if (c >= '0' && c <= '9') {
                if (!seenDigit && c != '0') {
                    seenDigit = true;
                    position = seenPoint ? position : position + 1;
                } else if (!seenDigit && seenPoint) {
                    --position;
                } else if (seenDigit && !seenPoint) {
                    ++position;
                }
            }
        }
        long long exp = 0;
        if (k < bytes.size()) {
            bool ok = false;
            exp = bytes.mid(k + 1).toLongLong(&ok);
            // 2^62 outweighs the position of any digit in the text, and leaves room for adding
            // that position without overflow.
            if (!ok) // an exponent beyond 64 bits
                exp = bytes.mid(k + 1).startsWith('-') ? -(1LL << 62) : (1LL << 62);
        }
        d = position + exp > 0 ? HUGE_VAL : 0.0;
        // Negating also turns zero into negative zero, so the sign survives an underflow.
        if (bytes[0] == '-')
            d = -d;
    }
    *value = d;
    return true;
}

bool Scanner::scanFloat(float *value)
{
    double d = 0;
    // Passing null on when no value is wanted spares the conversion while still consuming the
    // numeral.
    if (!scanDouble(value ? &d : nullptr))
        return false;
    if (value)
        *value = float(d);
    return true;
}

} // namespace core
