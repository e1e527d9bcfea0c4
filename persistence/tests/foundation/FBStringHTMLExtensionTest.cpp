/*
 * Checks the conversion of text to HTML entities, as a whole and through the range searches and
 * in-place replacements for control characters and for other characters.
 */
#include <persistence/foundation/FBStringHTMLExtension.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

using namespace keelstone;

TEST(FBStringHTMLExtension, Conversion)
{
    // Input is taken as plain text, so "&amp;" is escaped again, but inserted entities are not.
    // Characters without a replacement, like é, pass through.
    struct Case
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"a<b&c", "a&lt;b&amp;c"},
        {"say \"hi\" > 2", "say &quot;hi&quot; &gt; 2"},
        {"&amp;", "&amp;amp;"},
        {"Größe", "Gr&ouml;&szlig;e"},
        {"café", "café"},
        {"a\tb", "a b"},
        {"•·", "&middot;&middot;"},
        {"¡¢£¤¥¦§¨©ª«¬\u00AD®¯", "&iexcl;&cent;&pound;&curren;&yen;&brvbar;&sect;&uml;&copy;&ordf;&"
                                 "laquo;&not;&shy;&reg;&macr;"},
        {"°±²³´µ¶¸¹º»¼½¾¿", "&deg;&plusmn;&sup2;&sup3;&acute;&micro;&para;&cedil;&sup1;&ordm;&"
                            "raquo;&frac14;&frac12;&frac34;&iquest;"},
        {"ÄäÖöÜüß", "&Auml;&auml;&Ouml;&ouml;&Uuml;&uuml;&szlig;"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(htmlRepresentation(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(FBStringHTMLExtension, RangeSearchesAndInPlaceLoops)
{
    const QString s = QStringLiteral("x\"ä");
    QString r;
    EXPECT_EQ(rangeOfControlCharacterWithHTMLReplacement(s, &r, core::Range(0, s.size())),
              core::Range(1, 1));
    EXPECT_EQ(r, QStringLiteral("&quot;"));
    EXPECT_EQ(rangeOfUnicodeWithHTMLReplacement(s, &r, core::Range(0, s.size())),
              core::Range(2, 1));
    EXPECT_EQ(r, QStringLiteral("&auml;"));
    // The range ends before the ä at index 2, and a null pointer is accepted for the replacement.
    EXPECT_EQ(rangeOfUnicodeWithHTMLReplacement(s, nullptr, core::Range(0, 2)),
              core::Range::notFound());

    QString inPlace = QStringLiteral("<ü>");
    EXPECT_EQ(&replaceControlCharactersForHTML(inPlace), &inPlace);
    EXPECT_EQ(inPlace, QStringLiteral("&lt;ü&gt;"));
    // Control characters must go first; in the other order the ampersand of "&uuml;" would be
    // escaped too.
    EXPECT_EQ(replaceUnicodesForHTML(inPlace), QStringLiteral("&lt;&uuml;&gt;"));
}
