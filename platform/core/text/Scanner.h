#pragma once

#include "platform/core/CoreExport.h"

#include "CharacterSet.h"
#include "platform/core/runtime/Object.h"

#include <QString>

namespace core {

// Reads items off a text from a position (scanLocation). Before each item the
// characters to be skipped (blanks and line ends unless set otherwise; nil skips
// nothing) are passed over. Every scan answers whether it found its item; a failed scan
// leaves the position where it was, skipped characters included. Out-parameters may be
// null. Matching of given texts ignores case unless caseSensitive is set.
class CORE_EXPORT Scanner : public Object
{
    CORE_OBJECT(Scanner)
public:
    Scanner();
    explicit Scanner(QString s);
    static Ref<Scanner> scannerWithString(QString s)
    {
        return Ref<Scanner>(new Scanner(std::move(s)));
    }

    [[nodiscard]] const QString &string() const { return _string; }
    [[nodiscard]] qsizetype scanLocation() const { return _location; }
    // Raises the range exception for a position outside [0, length].
    void setScanLocation(qsizetype location);
    [[nodiscard]] const Ref<CharacterSet> &charactersToBeSkipped() const { return _skip; }
    void setCharactersToBeSkipped(Ref<CharacterSet> set) { _skip = std::move(set); }
    [[nodiscard]] bool caseSensitive() const { return _caseSensitive; }
    void setCaseSensitive(bool flag) { _caseSensitive = flag; }

    bool scanString(const QString &s, QString *into = nullptr);
    bool scanCharactersFromSet(const Ref<CharacterSet> &set, QString *into = nullptr);
    // Everything up to the text (or to the end when it never comes); fails when that is
    // nothing at all.
    bool scanUpToString(const QString &s, QString *into = nullptr);
    bool scanUpToCharactersFromSet(const Ref<CharacterSet> &set, QString *into = nullptr);
    // Decimal integers with an optional sign; a value out of range clamps to the limit
    // of the type, and all its digits are consumed.
    bool scanInt(int *value = nullptr);
    bool scanLongLong(long long *value = nullptr);
    // Hexadecimal digits after an optional "0x" or "0X"; clamps to the maximum.
    bool scanHexInt(unsigned *value = nullptr);
    // [sign] digits [. digits] [e [sign] digits], at least one digit; "." is the separator.
    bool scanFloat(float *value = nullptr);
    bool scanDouble(double *value = nullptr);
    // True when nothing but characters to be skipped is left.
    [[nodiscard]] bool isAtEnd() const;

private:
    // Every read goes through this view: indexing the QString itself from a non-const member
    // would detach a text that lies in another's memory (fromRawData) and copy it whole.
    [[nodiscard]] QStringView chars() const { return _string; }
    // The position after the characters to be skipped from the current one.
    [[nodiscard]] qsizetype skipped() const;
    [[nodiscard]] bool scanDecimalText(QString *text);
    template <class T> bool scanSigned(T *value);

    QString _string;
    qsizetype _location = 0;
    Ref<CharacterSet> _skip;
    bool _caseSensitive = false;
};

} // namespace core
