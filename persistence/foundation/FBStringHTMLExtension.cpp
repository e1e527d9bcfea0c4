/*
 * Converts text to HTML by replacing markup characters and a fixed set of other characters with
 * references. Two tables, each built at first use, drive both the in-place replacement and the
 * range lookups that find one character at a time. htmlRepresentation runs both passes over a
 * copy, and their order matters.
 */
#include "FBStringHTMLExtension.h"

#include "FBCharacterTable_p.h"

namespace keelstone {

namespace {

using detail::CharacterTable;

const CharacterTable &controlTable()
{
    // A table holds a bit for each of the 65536 UTF-16 units, so it is built once and shared by
    // later calls.
    static const CharacterTable table = [] {
        CharacterTable t;
        t.add(u'&', QStringLiteral("&amp;"));
        t.add(u'<', QStringLiteral("&lt;"));
        t.add(u'>', QStringLiteral("&gt;"));
        t.add(u'"', QStringLiteral("&quot;"));
        return t;
    }();
    return table;
}

const CharacterTable &characterTable()
{
    static const CharacterTable table = [] {
        struct Entry
        {
            char16_t c;
            const char *reference;
        };
        // Characters without an entry pass through unchanged, é for example, so the output still
        // needs an encoding that can hold them. A tab becomes a space, and U+2022 shares a
        // reference with U+00B7, so the conversion cannot be reversed exactly.
        static const Entry entries[] = {
            {u'\u00A1', "&iexcl;"},  {u'\u00A2', "&cent;"},
            {u'\u00A3', "&pound;"},  {u'\u00A4', "&curren;"},
            {u'\u00A5', "&yen;"},    {u'\u00A6', "&brvbar;"},
            {u'\u00A7', "&sect;"},   {u'\u00A8', "&uml;"},
            {u'\u00A9', "&copy;"},   {u'\u00AA', "&ordf;"},
            {u'\u00AB', "&laquo;"},  {u'\u00AC', "&not;"},
            {u'\u00AD', "&shy;"},    {u'\u00AE', "&reg;"},
            {u'\u00AF', "&macr;"},   {u'\u00B0', "&deg;"},
            {u'\u00B1', "&plusmn;"}, {u'\u00B2', "&sup2;"},
            {u'\u00B3', "&sup3;"},   {u'\u00B4', "&acute;"},
            {u'\u00B5', "&micro;"},  {u'\u00B6', "&para;"},
            {u'\u00B7', "&middot;"}, {u'\u00B8', "&cedil;"},
            {u'\u00B9', "&sup1;"},   {u'\u00BA', "&ordm;"},
            {u'\u00BB', "&raquo;"},  {u'\u00BC', "&frac14;"},
            {u'\u00BD', "&frac12;"}, {u'\u00BE', "&frac34;"},
            {u'\u00BF', "&iquest;"}, {u'\u00C4', "&Auml;"},
            {u'\u00E4', "&auml;"},   {u'\u00D6', "&Ouml;"},
            {u'\u00F6', "&ouml;"},   {u'\u00DC', "&Uuml;"},
            {u'\u00DF', "&szlig;"},  {u'\u00FC', "&uuml;"},
            {u'\u2022', "&middot;"}, {u'\t', " "},
        };
        CharacterTable t;
        for (const Entry &e : entries)
            t.add(e.c, QString::fromLatin1(e.reference));
        return t;
    }();
    return table;
}

} // namespace

QString htmlRepresentation(const QString &s)
{
    QString out = s;
    // This pass must come first, because the references written by the next one contain '&'. "ä<"
    // becomes "ä&lt;" and then "&auml;&lt;"; the other way round it would end as "&amp;auml;&lt;".
    replaceControlCharactersForHTML(out);
    replaceUnicodesForHTML(out);
    return out;
}

core::Range rangeOfControlCharacterWithHTMLReplacement(const QString &s, QString *replacement,
                                                       core::Range range)
{
    // The table's find clips the range to the text, so one that reaches past the end is allowed.
    return controlTable().find(s, replacement, range);
}

core::Range rangeOfUnicodeWithHTMLReplacement(const QString &s, QString *replacement,
                                              core::Range range)
{
    return characterTable().find(s, replacement, range);
}

QString &replaceControlCharactersForHTML(QString &s)
{
    // Running this on text already converted changes it again: "&lt;" becomes "&amp;lt;".
    return detail::replaceEach(s, controlTable());
}

QString &replaceUnicodesForHTML(QString &s)
{
    return detail::replaceEach(s, characterTable());
}

} // namespace keelstone
