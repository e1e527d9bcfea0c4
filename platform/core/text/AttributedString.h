#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/values/Geometry.h"
#include "platform/core/runtime/Object.h"

#include <QString>

#include <functional>
#include <vector>

namespace core {

// A UTF-16 text whose characters carry attributes: dictionaries of attribute name to
// object. Characters with equal attributes (by isEqual) next to each other form one run;
// runs never hold equal neighbours or no characters. Every character has a dictionary
// (empty when it has no attributes), never nil. Indexes and ranges outside the text
// raise the range exception. Every read goes through string and attributesAtIndex, so that
// a subclass keeping its own backing text overrides those two (and the two change
// primitives of the mutable class) and nothing else.
class CORE_EXPORT AttributedString : public Object, public Coding
{
    CORE_OBJECT(AttributedString)
public:
    AttributedString() = default;
    // The whole text with the attributes (nil: none).
    explicit AttributedString(QString string, const Ref<Dictionary> &attributes = {});
    static Ref<AttributedString> with(QString string, const Ref<Dictionary> &attributes = {})
    {
        return Ref<AttributedString>(new AttributedString(std::move(string), attributes));
    }

    [[nodiscard]] qsizetype length() const { return string().size(); }
    // Primitive read: the characters.
    [[nodiscard]] virtual const QString &string() const { return _string; }

    // Primitive read: the attributes of the character at index; effectiveRange (when
    // given) receives the whole run of characters with the same attributes.
    [[nodiscard]] virtual Ref<Dictionary> attributesAtIndex(qsizetype index,
                                                            Range *effectiveRange = nullptr) const;
    // One attribute (nil when absent); the range is the run where it is the same (or
    // equally absent), which may span runs differing in other attributes.
    [[nodiscard]] Id attributeAtIndex(const QString &name, qsizetype index,
                                      Range *effectiveRange = nullptr) const;
    // The same ranges, cut to rangeLimit (which must hold the index).
    [[nodiscard]] Ref<Dictionary>
    attributesAtIndexLongestEffectiveRangeInRange(qsizetype index, Range *longest,
                                                  Range rangeLimit) const;
    [[nodiscard]] Id attributeAtIndexLongestEffectiveRangeInRange(const QString &name,
                                                                  qsizetype index, Range *longest,
                                                                  Range rangeLimit) const;
    [[nodiscard]] Ref<AttributedString> attributedSubstringFromRange(Range range) const;
    // Calls back for each run meeting the range, cut to it, in order; stop by setting *stop.
    void enumerateAttributesInRange(
        Range range,
        const std::function<void(const Ref<Dictionary> &, Range, bool *stop)> &block) const;
    // Calls back for each stretch of the range where the attribute is the same (nil when absent).
    void enumerateAttributeInRange(
        const QString &name, Range range,
        const std::function<void(const Id &, Range, bool *stop)> &block) const;
    [[nodiscard]] bool isEqualToAttributedString(const AttributedString *other) const;

    bool isEqual(const Object *other) const override;
    size_t hash() const override;
    // Each run's text followed by its attributes in braces.
    QString description() const override;
    Id copy() const override;
    Id mutableCopy() const override;

    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

protected:
    struct Run
    {
        qsizetype start;
        qsizetype length;
        Ref<Dictionary> attributes;
    };

    // The runs meeting the range (cut to it), read through attributesAtIndex.
    [[nodiscard]] std::vector<Run> runsInRange(Range range) const;
    // Index of the run holding the character at index (which must lie in the text).
    [[nodiscard]] size_t runIndexAt(qsizetype index) const;
    void checkIndex(qsizetype index) const;
    void checkRange(Range range) const;
    // Storage changes without notification, for the primitives of the mutable class.
    void storeReplaceCharacters(Range range, const QString &s);
    void storeSetAttributes(const Ref<Dictionary> &attributes, Range range);
    static Id copyInto(AttributedString *target, const AttributedString &source);
    // Merges run i with equal neighbours.
    void mergeAround(size_t i);

    QString _string;
    std::vector<Run> _runs;
};

// The changeable form. Every change reaches the storage through two primitives,
// replaceCharactersInRange and setAttributes, which a subclass (a text storage) overrides
// to see each change; the other operations are made of them.
class CORE_EXPORT MutableAttributedString : public AttributedString
{
    CORE_OBJECT(MutableAttributedString)
public:
    MutableAttributedString() = default;
    explicit MutableAttributedString(QString string, const Ref<Dictionary> &attributes = {})
        : AttributedString(std::move(string), attributes)
    {
    }
    static Ref<MutableAttributedString> with(QString string = {},
                                             const Ref<Dictionary> &attributes = {})
    {
        return Ref<MutableAttributedString>(
            new MutableAttributedString(std::move(string), attributes));
    }

    // Primitive: new characters take the attributes of the first character replaced, or
    // when inserting, of the character before (the first character at the start).
    virtual void replaceCharactersInRange(Range range, const QString &string);
    // Primitive: the attributes (nil: none) for every character of the range.
    virtual void setAttributes(const Ref<Dictionary> &attributes, Range range);
    // Bracket a group of changes; a text storage defers its processing until the end. The
    // operations below made of several primitive changes bracket them.
    virtual void beginEditing() {}
    virtual void endEditing() {}

    void addAttribute(const QString &name, const Id &value, Range range);
    void addAttributes(const Ref<Dictionary> &attributes, Range range);
    void removeAttribute(const QString &name, Range range);
    void replaceCharactersInRangeWithAttributedString(Range range,
                                                      const Ref<AttributedString> &string);
    void insertAttributedString(const Ref<AttributedString> &string, qsizetype index);
    void appendAttributedString(const Ref<AttributedString> &string);
    void deleteCharactersInRange(Range range);
    void setAttributedString(const Ref<AttributedString> &string);

    Id copy() const override;

private:
    // Changes the attributes run by run over the range, each through setAttributes.
    void changeAttributes(Range range,
                          const std::function<Ref<Dictionary>(const Ref<Dictionary> &)> &change);
};

} // namespace core
