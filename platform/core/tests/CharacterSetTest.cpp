/*
 * Checks which UTF-16 units belong to the standard Unicode category sets and to sets built from a
 * string, a range or an inversion. The first test walks a table whose rows pair a unit that must
 * belong with one that must not, so a set that accepts or refuses everything fails. The second
 * builds small sets by hand and compares them by content.
 */
#include <platform/core/text/CharacterSet.h>
#include <platform/core/runtime/Class.h>

#include <gtest/gtest.h>

using namespace core;

TEST(CharacterSet, StandardSetsFollowUnicodeCategories)
{
    struct Case
    {
        Ref<CharacterSet> set;
        // Goes into failure messages only, so rows for the same set can share it.
        const char *name;
        char16_t member;
        char16_t nonMember;
    };
    const Case cases[] = {
        {CharacterSet::letterCharacterSet(), "letters", u'ä', u'1'},
        {CharacterSet::letterCharacterSet(), "letters", u'\u0301', u'_'}, // combining mark
        {CharacterSet::letterCharacterSet(), "letters", u'λ', u'\xD835'}, // lone surrogate
        {CharacterSet::uppercaseLetterCharacterSet(), "upper", u'Ä', u'a'},
        {CharacterSet::lowercaseLetterCharacterSet(), "lower", u'ß', u'S'},
        {CharacterSet::decimalDigitCharacterSet(), "digits", u'7', u'x'},
        {CharacterSet::decimalDigitCharacterSet(), "digits", u'\u0663',
         u'\u00B2'}, // Arabic-Indic 3; superscript 2
        {CharacterSet::alphanumericCharacterSet(), "alphanumerics", u'\u00B2', u'-'},
        {CharacterSet::alphanumericCharacterSet(), "alphanumerics", u'z', u' '},
        {CharacterSet::punctuationCharacterSet(), "punctuation", u'{', u'+'},
        {CharacterSet::punctuationCharacterSet(), "punctuation", u'\u00BF', u'$'},
        {CharacterSet::whitespaceCharacterSet(), "whitespace", u'\t', u'\n'},
        {CharacterSet::whitespaceCharacterSet(), "whitespace", u'\u00A0', u'x'},
        {CharacterSet::newlineCharacterSet(), "newlines", u'\u2028', u' '},
        {CharacterSet::whitespaceAndNewlineCharacterSet(), "whitespace and newlines", u'\r', u'.'},
        {CharacterSet::whitespaceAndNewlineCharacterSet(), "whitespace and newlines", u'\u0085',
         u'\0'},
    };
    for (const Case &c : cases) {
        // The conversion to int makes a failure show the unit as a number in hexadecimal, such as
        // e4 for ä.
        EXPECT_TRUE(c.set->characterIsMember(QChar(c.member)))
            << c.name << " U+" << std::hex << int(c.member);
        EXPECT_FALSE(c.set->characterIsMember(QChar(c.nonMember)))
            << c.name << " U+" << std::hex << int(c.nonMember);
    }
    EXPECT_EQ(CharacterSet::letterCharacterSet(), CharacterSet::letterCharacterSet()); // built once
}

TEST(CharacterSet, CustomAndInvertedSets)
{
    Ref<CharacterSet> braces = CharacterSet::characterSetWithCharactersInString("{}");
    EXPECT_TRUE(braces->characterIsMember(u'{'));
    EXPECT_FALSE(braces->characterIsMember(u'['));
    Ref<CharacterSet> others = braces->invertedSet();
    EXPECT_FALSE(others->characterIsMember(u'}'));
    EXPECT_TRUE(others->characterIsMember(u'a'));
    // Inverting twice must give back the same members, and equality looks at those members, not at
    // how a set was built.
    EXPECT_TRUE(others->invertedSet()->isEqual(braces.get()));
    EXPECT_FALSE(others->isEqual(braces.get()));
    // The second value is a length, not an end: a start of a with length 3 covers a, b and c, so d
    // is the first unit outside.
    Ref<CharacterSet> range = CharacterSet::characterSetWithRange({u'a', 3});
    EXPECT_TRUE(range->characterIsMember(u'c'));
    EXPECT_FALSE(range->characterIsMember(u'd'));
    EXPECT_TRUE(range->isEqual(CharacterSet::characterSetWithCharactersInString("cab").get()));
    // The range runs past the last 16-bit unit. Its start must still be a member, so the computed
    // end must not wrap round to a small value.
    EXPECT_TRUE(
        CharacterSet::characterSetWithRange({0xFFFF, 10})->characterIsMember(QChar(0xFFFF)));
    // An empty string gives a set with no members, not one holding the terminating zero.
    EXPECT_FALSE(CharacterSet::characterSetWithCharactersInString("")->characterIsMember(QChar(0)));
    EXPECT_EQ(Class::named("NSCharacterSet"), CharacterSet::staticClass());
}
