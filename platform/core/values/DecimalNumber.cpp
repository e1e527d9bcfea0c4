/*
 * Implements decimal arithmetic by widening each operand to an unbounded digit string with an
 * exponent, computing there, and narrowing the outcome once. Input from text, doubles, integers
 * and coders takes the same route: it becomes an Exact, and DecimalAccess::assign() alone rounds
 * it to 38 digits, normalises it and checks its range. Arithmetic goes through
 * DecimalAccess::result(), which turns a failed range check into an exception, while conversions
 * from text, doubles and other numbers answer not-a-number instead. Comparison works on the Exact
 * forms without narrowing, so no digit is lost there. Operations leave the receiver unchanged and
 * may return it, or a shared constant, when nothing needs computing.
 */
#include "DecimalNumber.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/runtime/Exception.h"

#include <QHashFunctions>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace core {

CORE_DEFINE_CLASS(DecimalNumber, Number, "DecimalNumber")
{
    c.alias(QStringLiteral("NSDecimalNumber"));
    c.classMethod("decimalNumberWithString:",
                  [](const QString &s) { return DecimalNumber::decimalNumberWithString(s); });
    c.classMethod("notANumber", [] { return DecimalNumber::notANumber(); });
}

namespace {

using u128 = unsigned __int128;
// Exact intermediate values are decimal digit strings: simple, and decimal numbers are
// never on a path where their arithmetic costs matter.
using Digits = std::string;

// A value without limits on digits or exponent: (-1)^negative * digits * 10^exponent.
struct Exact
{
    bool nan = false;
    int infinity = 0; // +1 or -1 for the infinities of doubles
    bool negative = false;
    // Zero is the single digit "0" and other values carry no leading zeros: isZero() tests for
    // exactly that text, and compareDigits() and compareExact() take the length as a measure of
    // size.
    Digits digits = "0";
    long long exponent = 0;

    [[nodiscard]] bool isZero() const { return !nan && infinity == 0 && digits == "0"; }
};

// Range failures are returned rather than raised by assign(), so that each caller can choose
// between an exception and not-a-number.
enum class Status
{
    Ok,
    Overflow,
    Underflow
};

Digits digitsOf(u128 m)
{
    if (m == 0)
        return "0";
    Digits s;
    while (m) {
        s.push_back(char('0' + int(m % 10)));
        m /= 10;
    }
    std::reverse(s.begin(), s.end());
    return s;
}

// The caller must pass at most 38 digits: 10^38 - 1 fits in 128 bits, but not every 39-digit
// number does.
u128 mantissaOf(const Digits &d)
{
    u128 m = 0;
    for (char c : d)
        m = m * 10 + u128(c - '0');
    return m;
}

u128 powerOf10(int n)
{
    u128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

void stripLeadingZeros(Digits &d)
{
    size_t i = d.find_first_not_of('0');
    if (i == Digits::npos)
        d = "0";
    else if (i > 0)
        d.erase(0, i);
}

// Moves trailing zeros into the exponent without changing the value: "1250" with exponent -2
// becomes "125" with -1. Zero is left alone, as it has no other digit to stop at.
void stripTrailingZeros(Digits &d, long long &exponent)
{
    if (d == "0")
        return;
    size_t last = d.find_last_not_of('0');
    exponent += (long long)(d.size() - 1 - last);
    d.resize(last + 1);
}

// The longer string is the larger number only because neither has leading zeros; at equal length,
// text order is numeric order.
int compareDigits(const Digits &a, const Digits &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Digits addDigits(const Digits &a, const Digits &b)
{
    Digits r;
    size_t i = a.size(), j = b.size();
    int carry = 0;
    // The carry keeps the loop going after both inputs are used up: "95" + "7" writes 2, then 0,
    // then the last carry 1, which reversed reads "102".
    while (i > 0 || j > 0 || carry) {
        int s = carry + (i > 0 ? a[--i] - '0' : 0) + (j > 0 ? b[--j] - '0' : 0);
        r.push_back(char('0' + s % 10));
        carry = s / 10;
    }
    std::reverse(r.begin(), r.end());
    stripLeadingZeros(r);
    return r;
}

// a - b for a >= b.
Digits subtractDigits(const Digits &a, const Digits &b)
{
    Digits r;
    size_t i = a.size(), j = b.size();
    int borrow = 0;
    while (i > 0) {
        int s = (a[--i] - '0') - borrow - (j > 0 ? b[--j] - '0' : 0);
        // A negative column takes ten from the next one. For "102" - "7" the columns give 5, 9 and
        // 0, and the leading zero is stripped to leave "95". With a < b the last borrow would be
        // lost.
        borrow = s < 0;
        r.push_back(char('0' + (s < 0 ? s + 10 : s)));
    }
    std::reverse(r.begin(), r.end());
    stripLeadingZeros(r);
    return r;
}

Digits multiplyDigits(const Digits &a, const Digits &b)
{
    // A product has at most as many digits as both factors together. Columns are summed first and
    // carried afterwards: for "12" * "34" the slots hold 0, 3, 10, 8, and carrying makes them 0,
    // 4, 0, 8, so "408" remains.
    std::vector<int> acc(a.size() + b.size(), 0);
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            acc[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    for (size_t k = acc.size(); k-- > 1;) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    Digits r;
    r.reserve(acc.size());
    for (int v : acc)
        r.push_back(char('0' + v));
    stripLeadingZeros(r);
    return r;
}

// The integer quotient a / b, b not zero.
Digits divideDigits(const Digits &a, const Digits &b)
{
    Digits q, rem = "0";
    for (char c : a) {
        // Replacing a "0" remainder instead of appending to it keeps leading zeros out, which
        // compareDigits() needs below.
        if (rem == "0")
            rem.assign(1, c);
        else
            rem.push_back(c);
        int digit = 0;
        // The remainder before the new digit was less than b, so at most nine subtractions follow
        // and the count is one digit. "100" / "7" yields 0, 1, 4, hence "14"; the final remainder
        // 2 is discarded.
        while (compareDigits(rem, b) >= 0) {
            rem = subtractDigits(rem, b);
            ++digit;
        }
        q.push_back(char('0' + digit));
    }
    stripLeadingZeros(q);
    return q;
}

// Drops the last `drop` digits, rounding by the mode; the exponent grows by as much.
void dropDigits(Digits &d, long long &exponent, long long drop, DecimalNumber::RoundingMode mode,
                bool negative)
{
    if (drop <= 0)
        return;
    // Pads in front so that one digit is always kept. Dropping 1 digit from "4" works on "04" and
    // leaves "0"; the Bankers case can then read the digit before the cut.
    if ((long long)d.size() <= drop)
        d.insert(0, size_t(drop - (long long)d.size() + 1), '0');
    size_t keep = d.size() - size_t(drop);
    char first = d[keep];
    bool restNonZero = d.find_first_not_of('0', keep + 1) != Digits::npos;
    bool anyDropped = first != '0' || restNonZero;
    bool up = false;
    switch (mode) {
    case DecimalNumber::RoundingMode::Plain:
        up = first >= '5';
        break;
    case DecimalNumber::RoundingMode::Bankers:
        // A tie looks at the last kept digit: dropping one digit turns "12345" into "1234" but
        // "12355" into "1236". Any nonzero digit after the 5 means it is no tie and rounds up.
        up = first > '5' || (first == '5' && (restNonZero || (d[keep - 1] - '0') % 2 == 1));
        break;
    case DecimalNumber::RoundingMode::Down:
        // The digits are a magnitude, so going towards negative infinity enlarges it for negative
        // values only: -1.2 becomes -2 and 1.2 becomes 1. Up mirrors this.
        up = negative && anyDropped;
        break;
    case DecimalNumber::RoundingMode::Up:
        up = !negative && anyDropped;
        break;
    }
    d.resize(keep);
    exponent += drop;
    if (up)
        d = addDigits(d, "1");
    stripLeadingZeros(d);
}

// Reads the text form; nullopt when it is not a number. Blanks around are allowed.
std::optional<Exact> parseExact(QStringView text)
{
    QByteArray s = text.trimmed().toLatin1();
    qsizetype i = 0, n = s.size();
    Exact e;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        e.negative = s[i] == '-';
        ++i;
    }
    Digits digits;
    long long fraction = 0;
    bool anyDigit = false, point = false;
    for (; i < n; ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            // Leading zeros are not stored, but those after the point still count as fraction:
            // "0.05" gives digits "5" and fraction 2, so 5 * 10^-2.
            if (!(digits.empty() && c == '0'))
                digits.push_back(c);
            if (point)
                ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return std::nullopt;
    long long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (s[i] == '+' || s[i] == '-')) {
            negativeExponent = s[i] == '-';
            ++i;
        }
        if (i >= n || s[i] < '0' || s[i] > '9')
            return std::nullopt;
        // The cap stops a long run of exponent digits from overflowing the integer, and it lies
        // far outside the range assign() accepts. The loop still consumes every digit, so that the
        // end-of-text check below holds.
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (s[i] - '0'), 1000000000LL);
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    // "-12.50e3" arrives here as digits "1250", fraction 2 and exponent 3, and leaves as -1250 *
    // 10^1. Any form of zero loses its sign and exponent.
    e.digits = digits.empty() ? Digits("0") : digits;
    e.exponent = exponent - fraction;
    if (e.digits == "0") {
        e.negative = false;
        e.exponent = 0;
    }
    return e;
}

Exact exactOfDouble(double v)
{
    Exact e;
    // NaN and infinity must leave before the conversion to text, since parseExact() would reject
    // their names and the dereference at the end needs a value.
    if (std::isnan(v)) {
        e.nan = true;
        return e;
    }
    if (std::isinf(v)) {
        e.infinity = v > 0 ? 1 : -1;
        return e;
    }
    char buf[64];
    // Without a format or precision this writes the shortest text that reads back as v, so the
    // double 0.1 becomes 1 * 10^-1 and not its long binary expansion.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    (void)ec; // 64 bytes hold every shortest double
    return *parseExact(QString::fromLatin1(buf, end - buf));
}

// -1, 0, 1 by value; not-a-number before everything, equal to itself.
int compareExact(const Exact &a, const Exact &b)
{
    if (a.nan || b.nan)
        return a.nan == b.nan ? 0 : (a.nan ? -1 : 1);
    // Finite values have 0 here, so comparing the flags places them between the two infinities.
    if (a.infinity || b.infinity) {
        if (a.infinity == b.infinity)
            return 0;
        return a.infinity > b.infinity ? 1 : -1;
    }
    bool az = a.isZero(), bz = b.isZero();
    int as = az ? 0 : (a.negative ? -1 : 1), bs = bz ? 0 : (b.negative ? -1 : 1);
    if (as != bs)
        return as < bs ? -1 : 1;
    if (as == 0)
        return 0;
    // Same sign: compare magnitudes by the position of the first digit, then digit by digit.
    int magnitude = 0;
    // Digit count plus exponent is the place of the leading digit. 5 * 10^2 and 499 both give 3,
    // so the digits are padded to "500" and "499" and compared as text. Padding avoids writing out
    // large exponents.
    long long ta = (long long)a.digits.size() + a.exponent,
              tb = (long long)b.digits.size() + b.exponent;
    if (ta != tb) {
        magnitude = ta < tb ? -1 : 1;
    } else {
        size_t len = std::max(a.digits.size(), b.digits.size());
        Digits pa = a.digits + Digits(len - a.digits.size(), '0');
        Digits pb = b.digits + Digits(len - b.digits.size(), '0');
        int c = pa.compare(pb);
        magnitude = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return as > 0 ? magnitude : -magnitude;
}

[[noreturn]] void raiseFor(Status s)
{
    if (s == Status::Overflow)
        Exception::raise(DecimalNumberOverflowException, QStringLiteral("Decimal number overflow"));
    Exception::raise(DecimalNumberUnderflowException, QStringLiteral("Decimal number underflow"));
}

} // namespace

// Reads and writes the private fields for the helpers above.
struct DecimalAccess
{
    static Exact exactOf(const DecimalNumber &d)
    {
        Exact e;
        e.nan = d._nan;
        e.negative = d._negative;
        e.digits = digitsOf(d._mantissa);
        e.exponent = d._exponent;
        return e;
    }

    static Exact exactOf(const Number &n)
    {
        // This test must precede the switch: a decimal number is constructed with Kind::Double,
        // and reading it through a double would lose digits beyond about 17.
        if (auto *d = dynamic_cast<const DecimalNumber *>(&n))
            return exactOf(*d);
        Exact e;
        switch (n.kind()) {
        case Number::Kind::Bool:
        case Number::Kind::Int:
        case Number::Kind::LongLong: {
            long long v = n.longLongValue();
            e.negative = v < 0;
            // Adding 1 before negating keeps the smallest long long from overflowing: -2^63
            // becomes 2^63 - 1, and the missing 1 is added in 128 bits.
            e.digits = digitsOf(v < 0 ? u128(-(v + 1)) + 1 : u128(v));
            return e;
        }
        case Number::Kind::UnsignedLongLong:
            e.digits = digitsOf(n.unsignedLongLongValue());
            return e;
        case Number::Kind::Double:
            return exactOfDouble(n.doubleValue());
        }
        return e;
    }

    // Rounds to 38 digits and checks the range; the fields are set only when it fits.
    static Status assign(Exact e, DecimalNumber &out)
    {
        // A decimal has no infinity, so infinite doubles become not-a-number here; compareExact()
        // still sees them as infinities.
        if (e.nan || e.infinity) {
            out._nan = true;
            out._negative = false;
            out._mantissa = 0;
            out._exponent = 0;
            return Status::Ok;
        }
        stripLeadingZeros(e.digits);
        // Remembered so that a true zero with a very low exponent is stored as zero, while a
        // nonzero value that rounds away to zero counts as underflow.
        bool wasZero = e.digits == "0";
        if ((long long)e.digits.size() > DecimalNumber::MaximumDigits)
            dropDigits(e.digits, e.exponent,
                       (long long)e.digits.size() - DecimalNumber::MaximumDigits,
                       DecimalNumber::RoundingMode::Plain, e.negative);
        // Rounding can carry into a 39th digit: 39 nines round to 1 followed by 38 zeros.
        // Stripping shortens that to "1" with the exponent raised, so the mantissa is back within
        // 38 digits.
        stripTrailingZeros(e.digits, e.exponent);
        if (!wasZero && e.exponent < DecimalNumber::MinimumExponent) {
            // Digits below 10^-128 are rounded away first, and only a zero outcome is an
            // underflow: 15 * 10^-129 becomes 2 * 10^-128, while 4 * 10^-129 fails.
            dropDigits(e.digits, e.exponent, DecimalNumber::MinimumExponent - e.exponent,
                       DecimalNumber::RoundingMode::Plain, e.negative);
            stripTrailingZeros(e.digits, e.exponent);
            if (e.digits == "0")
                return Status::Underflow;
        }
        if (e.digits == "0") {
            out._nan = false;
            out._negative = false;
            out._mantissa = 0;
            out._exponent = 0;
            return Status::Ok;
        }
        // The limit is on the leading digit's place, 165, and not on the exponent itself. As
        // trailing zeros were stripped, 1 * 10^164 is valid, so the stored exponent can exceed
        // MaximumExponent.
        if ((long long)e.digits.size() + e.exponent >
            DecimalNumber::MaximumExponent + DecimalNumber::MaximumDigits)
            return Status::Overflow;
        out._nan = false;
        out._negative = e.negative;
        out._mantissa = mantissaOf(e.digits);
        out._exponent = int(e.exponent);
        return Status::Ok;
    }

    // The decimal of an exact result of arithmetic; raises when out of range.
    static Ref<DecimalNumber> result(const Exact &e)
    {
        Ref<DecimalNumber> d(new DecimalNumber());
        Status s = assign(e, *d);
        if (s != Status::Ok)
            raiseFor(s);
        return d;
    }
};

// Number has no decimal kind, so Double is passed on; the overrides below read the decimal fields
// instead.
DecimalNumber::DecimalNumber() : Number(Kind::Double) {}

Ref<DecimalNumber> DecimalNumber::decimalNumberWithString(QStringView text)
{
    std::optional<Exact> e = parseExact(text);
    if (!e)
        return notANumber();
    Ref<DecimalNumber> d(new DecimalNumber());
    if (DecimalAccess::assign(*e, *d) != Status::Ok)
        return notANumber();
    return d;
}

Ref<DecimalNumber>
DecimalNumber::decimalNumberWithMantissaExponentIsNegative(unsigned long long mantissa,
                                                           short exponent, bool isNegative)
{
    Exact e;
    e.digits = digitsOf(mantissa);
    e.exponent = exponent;
    e.negative = isNegative;
    // Unlike the factories for text and doubles, this one raises when the value is out of range,
    // for example for 1 * 10^200.
    return DecimalAccess::result(e);
}

Ref<DecimalNumber> DecimalNumber::decimalNumberWithLongLong(long long v)
{
    return DecimalAccess::result(DecimalAccess::exactOf(*Number::withLongLong(v)));
}

Ref<DecimalNumber> DecimalNumber::decimalNumberWithDouble(double v)
{
    Ref<DecimalNumber> d(new DecimalNumber());
    if (DecimalAccess::assign(exactOfDouble(v), *d) != Status::Ok)
        return notANumber();
    return d;
}

Ref<DecimalNumber> DecimalNumber::decimalNumberWithNumber(const Ref<Number> &n)
{
    if (!n)
        return {};
    // Returns the same object, not a copy.
    if (auto d = cast<DecimalNumber>(n))
        return d;
    Ref<DecimalNumber> d(new DecimalNumber());
    if (DecimalAccess::assign(DecimalAccess::exactOf(*n), *d) != Status::Ok)
        return notANumber();
    return d;
}

Ref<DecimalNumber> DecimalNumber::zero()
{
    static const Ref<DecimalNumber> z(new DecimalNumber());
    return z;
}

Ref<DecimalNumber> DecimalNumber::one()
{
    static const Ref<DecimalNumber> o = decimalNumberWithLongLong(1);
    return o;
}

Ref<DecimalNumber> DecimalNumber::notANumber()
{
    static const Ref<DecimalNumber> nan = [] {
        Ref<DecimalNumber> d(new DecimalNumber());
        d->_nan = true;
        return d;
    }();
    return nan;
}

Ref<DecimalNumber> DecimalNumber::maximumDecimalNumber()
{
    static const Ref<DecimalNumber> m = [] {
        Exact e;
        // 38 nines with exponent 127 put the leading digit at place 165, exactly the limit that
        // assign() allows.
        e.digits = Digits(MaximumDigits, '9');
        e.exponent = MaximumExponent;
        return DecimalAccess::result(e);
    }();
    return m;
}

Ref<DecimalNumber> DecimalNumber::minimumDecimalNumber()
{
    // The most negative value, not the smallest positive one.
    static const Ref<DecimalNumber> m = maximumDecimalNumber()->decimalNumberByNegating();
    return m;
}

QString DecimalNumber::mantissaDigits() const
{
    return QString::fromStdString(digitsOf(_mantissa));
}

Ref<DecimalNumber> DecimalNumber::decimalNumberByAdding(const Ref<DecimalNumber> &other) const
{
    Exact a = DecimalAccess::exactOf(*this), b = DecimalAccess::exactOf(*other);
    if (a.nan || b.nan)
        return notANumber();
    // Zero must not reach the alignment below: against -0.05 it would be padded to "000", which
    // compareDigits() ranks above "5" by its length, giving the wrong sign.
    if (b.isZero())
        return DecimalAccess::result(a);
    if (a.isZero())
        return DecimalAccess::result(b);
    // Bring both to the smaller exponent; the sum is then exact.
    if (a.exponent > b.exponent) {
        a.digits.append(size_t(a.exponent - b.exponent), '0');
        a.exponent = b.exponent;
    } else if (b.exponent > a.exponent) {
        b.digits.append(size_t(b.exponent - a.exponent), '0');
        b.exponent = a.exponent;
    }
    Exact r;
    r.exponent = a.exponent;
    if (a.negative == b.negative) {
        r.negative = a.negative;
        r.digits = addDigits(a.digits, b.digits);
    } else {
        // With unlike signs the smaller magnitude is taken from the larger, whose sign the sum
        // keeps. 12.5 + -0.05 is aligned to 1250 and 5 at exponent -2 and gives 1245, so 12.45.
        int c = compareDigits(a.digits, b.digits);
        if (c == 0)
            return zero();
        const Exact &big = c > 0 ? a : b, &small = c > 0 ? b : a;
        r.negative = big.negative;
        r.digits = subtractDigits(big.digits, small.digits);
    }
    return DecimalAccess::result(r);
}

Ref<DecimalNumber> DecimalNumber::decimalNumberBySubtracting(const Ref<DecimalNumber> &other) const
{
    return decimalNumberByAdding(other->decimalNumberByNegating());
}

Ref<DecimalNumber>
DecimalNumber::decimalNumberByMultiplyingBy(const Ref<DecimalNumber> &other) const
{
    Exact a = DecimalAccess::exactOf(*this), b = DecimalAccess::exactOf(*other);
    if (a.nan || b.nan)
        return notANumber();
    if (a.isZero() || b.isZero())
        return zero();
    Exact r;
    r.negative = a.negative != b.negative;
    // The product of two 38-digit mantissas has up to 76 digits and is exact; rounding happens
    // once, in result().
    r.digits = multiplyDigits(a.digits, b.digits);
    r.exponent = a.exponent + b.exponent;
    return DecimalAccess::result(r);
}

Ref<DecimalNumber> DecimalNumber::decimalNumberByDividingBy(const Ref<DecimalNumber> &other) const
{
    Exact a = DecimalAccess::exactOf(*this), b = DecimalAccess::exactOf(*other);
    if (a.nan || b.nan)
        return notANumber();
    if (b.isZero())
        Exception::raise(DecimalNumberDivideByZeroException,
                         QStringLiteral("Decimal number divide by zero"));
    if (a.isZero())
        return zero();
    // Scale the dividend so that the quotient has at least 39 digits: the 39th decides
    // the rounding to 38 (half away from zero needs no more).
    long long k = std::max<long long>(0, MaximumDigits + 1 - (long long)a.digits.size() +
                                             (long long)b.digits.size());
    Exact r;
    r.negative = a.negative != b.negative;
    // For 1 / 3, k is 39 and the dividend is 1 followed by 39 zeros. The quotient is 39 threes
    // with exponent -39, which result() rounds to 38 threes with exponent -38.
    r.digits = divideDigits(a.digits + Digits(size_t(k), '0'), b.digits);
    r.exponent = a.exponent - b.exponent - k;
    return DecimalAccess::result(r);
}

Ref<DecimalNumber> DecimalNumber::decimalNumberByNegating() const
{
    // Zero answers itself, so no negative zero arises. Other values need only the sign flipped,
    // since their fields are already normalised and the range is symmetric.
    if (_nan || _mantissa == 0)
        return Ref<DecimalNumber>(const_cast<DecimalNumber *>(this));
    Ref<DecimalNumber> d(new DecimalNumber());
    d->_mantissa = _mantissa;
    d->_exponent = _exponent;
    d->_negative = !_negative;
    return d;
}

Ref<DecimalNumber> DecimalNumber::decimalNumberByRoundingToScale(int scale, RoundingMode mode) const
{
    // -_exponent is the number of digits after the point, so a value that already has few enough
    // is returned as it is.
    if (_nan || _mantissa == 0 || -(long long)_exponent <= scale)
        return Ref<DecimalNumber>(const_cast<DecimalNumber *>(this));
    Exact e = DecimalAccess::exactOf(*this);
    // 12.345 to scale 2 has exponent -3 and drops 1 digit. 1250 is stored as 125 * 10^1, so scale
    // -2 also drops 1 digit and gives 13 * 10^2, that is 1300.
    dropDigits(e.digits, e.exponent, -(long long)scale - e.exponent, mode, e.negative);
    return DecimalAccess::result(e);
}

bool DecimalNumber::boolValue() const
{
    return !_nan && _mantissa != 0;
}

long long DecimalNumber::longLongValue() const
{
    if (_nan || _mantissa == 0)
        return 0;
    const long long maxValue = std::numeric_limits<long long>::max();
    const long long minValue = std::numeric_limits<long long>::min();
    u128 magnitude = 0;
    int nd = int(digitsOf(_mantissa).size());
    if (_exponent >= 0) {
        // More than 19 integer digits exceed the type in any case. Leaving here also keeps the
        // product below 10^19, so the 128-bit multiplication cannot overflow.
        if (nd + _exponent > 19)
            return _negative ? minValue : maxValue;
        magnitude = _mantissa * powerOf10(_exponent);
    } else if (nd + _exponent > 0) {
        // The division cuts the fraction off: 125 / 10 gives 12 for 12.5. At least one integer
        // digit exists in this branch, so the magnitude is 1 or more and the divisor is below
        // 10^38.
        magnitude = _mantissa / powerOf10(-_exponent);
    } else {
        return 0;
    }
    if (_negative)
        return magnitude > u128(maxValue) + 1 ? minValue : -(long long)(magnitude - 1) - 1;
    return magnitude > u128(maxValue) ? maxValue : (long long)magnitude;
}

unsigned long long DecimalNumber::unsignedLongLongValue() const
{
    if (_nan || _mantissa == 0 || _negative)
        return 0;
    const unsigned long long maxValue = std::numeric_limits<unsigned long long>::max();
    int nd = int(digitsOf(_mantissa).size());
    u128 magnitude = 0;
    if (_exponent >= 0) {
        // The largest 64-bit value has 20 digits, so 20-digit results are computed and then
        // clamped, while longer ones are clamped at once.
        if (nd + _exponent > 20)
            return maxValue;
        magnitude = _mantissa * powerOf10(_exponent);
    } else if (nd + _exponent > 0) {
        magnitude = _mantissa / powerOf10(-_exponent);
    }
    return magnitude > u128(maxValue) ? maxValue : (unsigned long long)magnitude;
}

double DecimalNumber::doubleValue() const
{
    if (_nan)
        return std::numeric_limits<double>::quiet_NaN();
    // Reading the text "125e-1" rounds to a double once; scaling the mantissa by a power of ten in
    // floating point could round more than once.
    std::string text = digitsOf(_mantissa) + "e" + std::to_string(_exponent);
    double d = 0;
    std::from_chars(text.data(), text.data() + text.size(), d);
    return _negative ? -d : d;
}

QString DecimalNumber::stringValue() const
{
    if (_nan)
        return QStringLiteral("NaN");
    Digits d = digitsOf(_mantissa);
    std::string out = _negative ? "-" : "";
    if (_exponent >= 0) {
        out += d;
        if (_mantissa != 0)
            out.append(size_t(_exponent), '0');
    } else {
        // The place of the point counted from the left: 125 * 10^-1 gives 2 and "12.5"; 1 * 10^-3
        // gives -2, so two zeros follow "0." to make "0.001".
        long long point = (long long)d.size() + _exponent;
        if (point > 0)
            out += d.substr(0, size_t(point)) + "." + d.substr(size_t(point));
        else
            out += "0." + std::string(size_t(-point), '0') + d;
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

int DecimalNumber::compare(const Ref<Number> &other) const
{
    if (!other)
        return 1;
    return compareExact(DecimalAccess::exactOf(*this), DecimalAccess::exactOf(*other));
}

size_t DecimalNumber::hash() const
{
    // As Number hashes: integers by their 64-bit integer value (unsigned ones above the
    // signed range wrap, as Number's do), everything else as a double.
    if (!_nan && _exponent >= 0) {
        // With trailing zeros stripped, exponent >= 0 holds for every integer, so 5.0 and 5 take
        // the same path. The digit limit keeps the product within 128 bits.
        int nd = int(digitsOf(_mantissa).size());
        if (nd + _exponent <= 20) {
            u128 magnitude = _mantissa * powerOf10(_exponent);
            if (!_negative && magnitude <= u128(std::numeric_limits<unsigned long long>::max()))
                return qHash((long long)(unsigned long long)magnitude);
            if (_negative && magnitude <= u128(std::numeric_limits<long long>::max()) + 1)
                return qHash(longLongValue());
        }
    }
    return qHash(doubleValue());
}

void DecimalNumber::encodeWithCoder(Coder &coder) const
{
    coder.encodeString(stringValue());
}

void DecimalNumber::initWithCoder(Coder &coder)
{
    std::optional<Exact> e = parseExact(coder.decodeString());
    // assign() leaves the fields untouched when it fails, so not-a-number has to be stored
    // explicitly. This also restores an encoded "NaN", which parseExact() does not accept as a
    // number.
    if (!e || DecimalAccess::assign(*e, *this) != Status::Ok)
        DecimalAccess::assign(Exact{true, 0, false, "0", 0}, *this);
}

} // namespace core
