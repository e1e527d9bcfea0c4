/*
 * Compares, converts, edits and archives text objects. The numeric readings cut the leading number
 * out with numericPrefix and let Qt convert it, giving 0 when that fails; intValue and boolValue
 * build on longLongValue. A String is its own copy, while a MutableString copies into a new
 * String, so later edits do not reach the copy. Edits by range share the bounds check in
 * replaceCharactersInRange. Archived text starts with a form number that tells the reader how to
 * decode the bytes.
 */
#include "String.h"

#include "platform/core/runtime/Class.h"
#include "Encoding.h"
#include "platform/core/runtime/Exception.h"
#include "Number.h"

#include <QHashFunctions>

namespace core {

CORE_DEFINE_CLASS(String, Object, "String")
{
    c.alias(QStringLiteral("NSString"));
    c.method("length", [](String &s) -> long long { return s.length(); });
    c.method("intValue", &String::intValue);
    c.method("doubleValue", &String::doubleValue);
    c.method("boolValue", &String::boolValue);
    c.method("compare:", &String::compare);
    c.method("caseInsensitiveCompare:", &String::caseInsensitiveCompare);
    c.method("isEqualToString:", [](String &s, const QString &o) { return s.string() == o; });
    c.method("lowercaseString", [](String &s) { return s.string().toLower(); });
    c.method("uppercaseString", [](String &s) { return s.string().toUpper(); });
    c.method("capitalizedString", [](String &s) { return s.capitalizedString(); });
}

CORE_DEFINE_CLASS(MutableString, String, "MutableString")
{
    c.alias(QStringLiteral("NSMutableString"));
    c.method("appendString:", &MutableString::appendString);
    c.method("setString:", &MutableString::setString);
}

int String::compare(const Ref<String> &other) const
{
    // A missing other is compared as empty text: "a" gives 1 and "" gives 0. Qt promises only the
    // sign of its result, so it is reduced to -1, 0 or 1.
    int r = QString::compare(_s, other ? other->_s : QString(), Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int String::caseInsensitiveCompare(const Ref<String> &other) const
{
    int r = QString::compare(_s, other ? other->_s : QString(), Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString String::capitalizedString(QStringView text)
{
    QString out = text.toString().toLower();
    bool wordStart = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            // The first character uses up the word start even if it is not a letter, so "3RD"
            // gives "3rd". A hyphen starts no new word: "jean-luc" gives "Jean-luc".
            out[i] = out[i].toUpper();
            wordStart = false;
        }
    }
    return out;
}

namespace {
// The platform's numeric reading of a text: leading blanks skipped, then as much of a
// number as there is; 0 when none.
QStringView numericPrefix(QStringView s, bool allowFraction)
{
    // The result is a view into s and must not outlive its text. For "  -12.5kg" two blanks are
    // passed and start is 2; the result is "-12" without fractions and "-12.5" with them. A lone
    // sign is returned as it is, and the caller's conversion then fails and gives 0.
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    qsizetype start = i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    while (i < s.size() && s[i].isDigit())
        ++i;
    if (allowFraction) {
        if (i < s.size() && s[i] == u'.') {
            ++i;
            while (i < s.size() && s[i].isDigit())
                ++i;
        }
        if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
                ++j;
            if (j < s.size() && s[j].isDigit()) {
                while (j < s.size() && s[j].isDigit())
                    ++j;
                i = j;
            }
        }
    }
    return s.mid(start, i - start);
}
} // namespace

int String::intValue() const
{
    // Clamps instead of wrapping: "3000000000" gives 2147483647.
    long long v = longLongValue();
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}

long long String::longLongValue() const
{
    bool ok = false;
    long long v = numericPrefix(_s, false).toLongLong(&ok);
    return ok ? v : 0;
}

double String::doubleValue() const
{
    bool ok = false;
    double v = numericPrefix(_s, true).toDouble(&ok);
    return ok ? v : 0.0;
}

bool String::boolValue() const
{
    QStringView t = QStringView(_s).trimmed();
    if (t.isEmpty())
        return false;
    // One leading letter is enough for true; otherwise the leading integer decides. "Yes" and "10"
    // are true, while "no" has no number and "0.9" is read as 0, so both are false.
    QChar c = t[0];
    if (c == u'Y' || c == u'y' || c == u'T' || c == u't')
        return true;
    return longLongValue() != 0;
}

bool String::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    auto *s = dynamic_cast<const String *>(other);
    return s && s->_s == _s;
}

size_t String::hashOf(QStringView s) noexcept
{
    // hash() uses this too, so a look-up by plain text, as in OrderedHash::findText, reaches the
    // entry stored under a String. The two must go on giving the same value.
    return qHash(s);
}

size_t String::hash() const
{
    return hashOf(_s);
}

Id String::copy() const
{
    return Id(const_cast<String *>(this));
}

Id String::mutableCopy() const
{
    // QString shares its data until one side changes, so the characters are not duplicated yet.
    return Id(new MutableString(_s));
}

void MutableString::replaceCharactersInRange(qsizetype location, qsizetype length, const QString &s)
{
    // An insertion at the end is allowed: for "abcd", location 4 with length 0 passes, while
    // location 3 with length 2 reaches 5 and raises.
    if (location < 0 || length < 0 || location + length > _s.size())
        Exception::raise(RangeException,
                         QStringLiteral("range {%1, %2} out of bounds; string length %3")
                             .arg(location)
                             .arg(length)
                             .arg(_s.size()));
    _s.replace(location, length, s);
}

void MutableString::insertStringAtIndex(const QString &s, qsizetype index)
{
    replaceCharactersInRange(index, 0, s);
}

void MutableString::deleteCharactersInRange(qsizetype location, qsizetype length)
{
    replaceCharactersInRange(location, length, QString());
}

Id MutableString::copy() const
{
    return Id(new String(_s));
}

QString textOf(const Object *o)
{
    if (!o)
        return QString();
    if (auto *s = dynamic_cast<const String *>(o))
        return s->string();
    return o->description();
}

// UTF-8, unless the text holds a lone surrogate, which only UTF-16 carries.
void String::encodeWithCoder(Coder &coder) const
{
    Result<EncodedText> utf8 = encodeText(_s, StringEncoding::UTF8);
    if (utf8) {
        coder.encodeValueOfObjCType('C', Argument::ofType('C', 0ULL));
        coder.encodeBytes(utf8->bytes);
        return;
    }
    QByteArray units;
    units.reserve(_s.size() * 2);
    // Written low byte first whatever the machine's own byte order: U+D800 becomes the bytes 00
    // D8, which initWithCoder joins again in the same order.
    for (QChar c : _s) {
        units.append(char(c.unicode() & 0xFF));
        units.append(char(c.unicode() >> 8));
    }
    coder.encodeValueOfObjCType('C', Argument::ofType('C', 1ULL));
    coder.encodeBytes(units);
}

void String::initWithCoder(Coder &coder)
{
    unsigned long long form = coder.decodeValueOfObjCType('C').unsignedLongLongValue();
    QByteArray bytes = coder.decodeBytes();
    if (form == 0) {
        Result<QString> text = decodeText(bytes, StringEncoding::UTF8);
        if (!text)
            Exception::raise(ArchiverException, QStringLiteral("archived text is not valid UTF-8"));
        _s = std::move(text).value();
    } else if (form == 1 && bytes.size() % 2 == 0) {
        // The loop fills each unit, so no initial value is needed. The size is even here, which
        // keeps 2 * i + 1 inside the bytes: 6 bytes give 3 units and a last index of 5.
        _s = QString(bytes.size() / 2, Qt::Uninitialized);
        auto *d = reinterpret_cast<char16_t *>(_s.data());
        // Unsigned, so that bytes from 0x80 up are not sign-extended when two are joined.
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
        for (qsizetype i = 0; i < _s.size(); ++i)
            d[i] = char16_t(b[2 * i] | (b[2 * i + 1] << 8));
    } else {
        Exception::raise(ArchiverException, QStringLiteral("archived text of unknown form"));
    }
}

} // namespace core
