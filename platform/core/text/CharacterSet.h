#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/values/Geometry.h"
#include "platform/core/runtime/Object.h"

#include <QChar>

#include <bitset>
#include <memory>

namespace core {

// An immutable set of UTF-16 code units. The standard sets follow the Unicode general
// categories of each unit (a lone surrogate belongs to none of them); they are built
// once and shared.
class CORE_EXPORT CharacterSet : public Object
{
    CORE_OBJECT(CharacterSet)
public:
    CharacterSet();

    // Letters and marks (L*, M*).
    static Ref<CharacterSet> letterCharacterSet();
    static Ref<CharacterSet> uppercaseLetterCharacterSet(); // Lu, Lt
    static Ref<CharacterSet> lowercaseLetterCharacterSet(); // Ll
    static Ref<CharacterSet> decimalDigitCharacterSet();    // Nd
    static Ref<CharacterSet> alphanumericCharacterSet();    // L*, M*, N*
    static Ref<CharacterSet> punctuationCharacterSet();     // P*
    // Blanks within a line: Zs and the tab.
    static Ref<CharacterSet> whitespaceCharacterSet();
    // U+000A to U+000D, U+0085, U+2028, U+2029.
    static Ref<CharacterSet> newlineCharacterSet();
    static Ref<CharacterSet> whitespaceAndNewlineCharacterSet();
    static Ref<CharacterSet> characterSetWithCharactersInString(const QString &s);
    // Every unit in [location, location + length) that is a UTF-16 unit.
    static Ref<CharacterSet> characterSetWithRange(Range r);

    [[nodiscard]] bool characterIsMember(QChar c) const
    {
        return _bits->test(c.unicode()) != _inverted;
    }
    [[nodiscard]] Ref<CharacterSet> invertedSet() const;

    bool isEqual(const Object *other) const override;
    size_t hash() const override;

private:
    using Bits = std::bitset<65536>;
    CharacterSet(std::shared_ptr<const Bits> bits, bool inverted);

    std::shared_ptr<const Bits> _bits;
    bool _inverted = false;
};

} // namespace core
