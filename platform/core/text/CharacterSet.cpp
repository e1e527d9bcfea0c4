/*
 * Builds sets of UTF-16 code units as tables with one bit per unit, filled from a predicate, a
 * string or a range. A finished table is const and may be shared by several sets, so inverting one
 * copies a pointer and flips a flag. Code that reads the bits must therefore take the flag into
 * account, as isEqual and hash do.
 */
#include "CharacterSet.h"

#include "platform/core/runtime/Class.h"

#include <functional>

namespace core {

CORE_DEFINE_CLASS(CharacterSet, Object, "CharacterSet")
{
    c.alias(QStringLiteral("NSCharacterSet"));
}

namespace {

using Bits = std::bitset<65536>;

// Asks the predicate about each of the 65536 units. The counter is wider than 16 bits because a
// char16_t would wrap to 0 and never reach the end.
std::shared_ptr<const Bits> buildSet(const std::function<bool(QChar)> &member)
{
    auto bits = std::make_shared<Bits>();
    for (unsigned u = 0; u < 65536; ++u)
        if (member(QChar(char16_t(u))))
            bits->set(u);
    return bits;
}

bool isLetterOrMark(QChar c)
{
    return c.isLetter() || c.isMark();
}

bool isNewline(QChar c)
{
    char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isBlank(QChar c)
{
    return c.unicode() == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

CharacterSet::CharacterSet() : _bits(std::make_shared<const Bits>()) {}

CharacterSet::CharacterSet(std::shared_ptr<const Bits> bits, bool inverted)
    : _bits(std::move(bits)), _inverted(inverted)
{
}

// The set is a function-local static, so its table is built on the first call and kept. A
// predicate must hold no comma outside parentheses, or the preprocessor would split it into two
// arguments.
#define CORE_STANDARD_SET(fn, predicate)                                                           \
    Ref<CharacterSet> CharacterSet::fn()                                                           \
    {                                                                                              \
        static const Ref<CharacterSet> set(new CharacterSet(buildSet(predicate), false));          \
        return set;                                                                                \
    }

CORE_STANDARD_SET(letterCharacterSet, isLetterOrMark)
CORE_STANDARD_SET(uppercaseLetterCharacterSet, [](QChar c) {
    return c.category() == QChar::Letter_Uppercase || c.category() == QChar::Letter_Titlecase;
})
CORE_STANDARD_SET(lowercaseLetterCharacterSet,
                  [](QChar c) { return c.category() == QChar::Letter_Lowercase; })
CORE_STANDARD_SET(decimalDigitCharacterSet,
                  [](QChar c) { return c.category() == QChar::Number_DecimalDigit; })
CORE_STANDARD_SET(alphanumericCharacterSet,
                  [](QChar c) { return isLetterOrMark(c) || c.isNumber(); })
CORE_STANDARD_SET(punctuationCharacterSet, [](QChar c) { return c.isPunct(); })
CORE_STANDARD_SET(whitespaceCharacterSet, isBlank)
CORE_STANDARD_SET(newlineCharacterSet, isNewline)
CORE_STANDARD_SET(whitespaceAndNewlineCharacterSet, [](QChar c) {
    return isBlank(c) || isNewline(c) || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
})

#undef CORE_STANDARD_SET

Ref<CharacterSet> CharacterSet::characterSetWithCharactersInString(const QString &s)
{
    auto bits = std::make_shared<Bits>();
    for (QChar c : s)
        bits->set(c.unicode());
    return Ref<CharacterSet>(new CharacterSet(std::move(bits), false));
}

Ref<CharacterSet> CharacterSet::characterSetWithRange(Range r)
{
    auto bits = std::make_shared<Bits>();
    // Clamping keeps the index inside the table: location 65530 with length 10 sets the six units
    // up to 65535.
    qsizetype from = std::max<qsizetype>(r.location, 0), to = std::min<qsizetype>(r.max(), 65536);
    for (qsizetype u = from; u < to; ++u)
        bits->set(size_t(u));
    return Ref<CharacterSet>(new CharacterSet(std::move(bits), false));
}

Ref<CharacterSet> CharacterSet::invertedSet() const
{
    return Ref<CharacterSet>(new CharacterSet(_bits, !_inverted));
}

bool CharacterSet::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    auto *s = dynamic_cast<const CharacterSet *>(other);
    if (!s)
        return false;
    // With equal flags the tables must match; a shared pointer saves comparing them.
    if (_inverted == s->_inverted)
        return _bits == s->_bits || *_bits == *s->_bits;
    // With different flags the sets are equal when one table is the complement of the other, as
    // with an inverted empty set and a plain full one.
    return (~*_bits) == *s->_bits;
}

size_t CharacterSet::hash() const
{
    // The count of members is cheap enough for the rare sets that are hashed.
    size_t n = _bits->count();
    // Counts members, not bits, so that equal sets hash alike across the flag: an inverted table
    // with 3 bits gives 65533, as does a plain one with 65533.
    return _inverted ? 65536 - n : n;
}

} // namespace core
