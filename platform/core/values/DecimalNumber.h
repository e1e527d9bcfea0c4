#pragma once

#include "platform/core/CoreExport.h"

#include "Number.h"

#include <QStringView>

namespace core {

inline const QString DecimalNumberOverflowException =
    QStringLiteral("NSDecimalNumberOverflowException");
inline const QString DecimalNumberUnderflowException =
    QStringLiteral("NSDecimalNumberUnderflowException");
inline const QString DecimalNumberDivideByZeroException =
    QStringLiteral("NSDecimalNumberDivideByZeroException");

// An exact decimal number: at most 38 significant digits times a power of ten, with a
// sign, or "not a number". Values are kept without trailing zeros, so 12.50 and 12.5
// are one value, written "12.5". Results of arithmetic are rounded to 38 digits, half
// away from zero. The smallest exponent is -128 and the largest magnitude is
// (10^38 - 1) * 10^127; arithmetic beyond them raises the overflow or underflow
// exception, division by zero the divide-by-zero exception; "not a number" in an
// operation gives "not a number". A decimal number is equal to any number of the same
// value (a Number 5, or the double 0.1 as its shortest text reads) and hashes alike.
class CORE_EXPORT DecimalNumber : public Number
{
    CORE_OBJECT(DecimalNumber)
public:
    enum class RoundingMode
    {
        Plain,  // half away from zero
        Down,   // towards negative infinity
        Up,     // towards positive infinity
        Bankers // half to the even digit
    };
    static constexpr int MaximumDigits = 38;
    static constexpr int MinimumExponent = -128;
    static constexpr int MaximumExponent = 127;

    DecimalNumber(); // zero

    // "-12.50", "1e-3", "  3 ": blanks around, a sign, digits with one optional point, an
    // optional exponent. Any other text, or a value out of range, gives not-a-number.
    static Ref<DecimalNumber> decimalNumberWithString(QStringView text);
    static Ref<DecimalNumber>
    decimalNumberWithMantissaExponentIsNegative(unsigned long long mantissa, short exponent,
                                                bool isNegative);
    static Ref<DecimalNumber> decimalNumberWithLongLong(long long v);
    // The shortest decimal text that reads back as the double; NaN and infinities give
    // not-a-number.
    static Ref<DecimalNumber> decimalNumberWithDouble(double v);
    // Integers exactly, doubles as above; a decimal answers itself; nil gives nil.
    static Ref<DecimalNumber> decimalNumberWithNumber(const Ref<Number> &n);
    static Ref<DecimalNumber> zero();
    static Ref<DecimalNumber> one();
    static Ref<DecimalNumber> notANumber();
    static Ref<DecimalNumber> maximumDecimalNumber();
    static Ref<DecimalNumber> minimumDecimalNumber();

    [[nodiscard]] bool isNotANumber() const { return _nan; }
    [[nodiscard]] bool isZero() const { return !_nan && _mantissa == 0; }
    [[nodiscard]] bool isNegative() const { return _negative; }
    // The value is mantissaDigits * 10^exponent; the digits have no trailing zeros.
    [[nodiscard]] int exponent() const { return _exponent; }
    [[nodiscard]] QString mantissaDigits() const;

    // Arithmetic; a nil argument raises the invalid-argument exception.
    [[nodiscard]] Ref<DecimalNumber> decimalNumberByAdding(const Ref<DecimalNumber> &other) const;
    [[nodiscard]] Ref<DecimalNumber>
    decimalNumberBySubtracting(const Ref<DecimalNumber> &other) const;
    [[nodiscard]] Ref<DecimalNumber>
    decimalNumberByMultiplyingBy(const Ref<DecimalNumber> &other) const;
    [[nodiscard]] Ref<DecimalNumber>
    decimalNumberByDividingBy(const Ref<DecimalNumber> &other) const;
    [[nodiscard]] Ref<DecimalNumber> decimalNumberByNegating() const;
    // At most `scale` digits after the point (a negative scale rounds to tens, hundreds ...).
    [[nodiscard]] Ref<DecimalNumber>
    decimalNumberByRoundingToScale(int scale, RoundingMode mode = RoundingMode::Plain) const;

    // Number. Conversions to integers cut off the fraction and clamp to the type's range;
    // not-a-number converts to 0 (NaN as a double).
    char objCType() const override { return 'd'; }
    bool boolValue() const override;
    long long longLongValue() const override;
    unsigned long long unsignedLongLongValue() const override;
    double doubleValue() const override;
    // Plain notation without exponent: "12.5", "-0.001", "1000", "NaN".
    QString stringValue() const override;
    // Exact against any number; not-a-number sorts before every value.
    int compare(const Ref<Number> &other) const override;
    size_t hash() const override;

    // Written as its text, so that no digit is lost.
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

private:
    using Mantissa = unsigned __int128;
    Mantissa _mantissa = 0;
    int _exponent = 0;
    bool _negative = false;
    bool _nan = false;

    friend struct DecimalAccess;
};

} // namespace core
