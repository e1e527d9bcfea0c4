/*
 * Turns plain text into LaTeX source and reads accent forms back into characters. Output runs two
 * passes over a copy of the text, first the ASCII control characters, then the non-ASCII symbols
 * and letters, each driven by a lookup table that is built on first use and only read afterwards.
 * Reading back goes through two ordered key lists instead, where the position of a key can decide
 * the result, and ends by unbracing single capitals. The two directions keep separate tables, so a
 * form added to one is unknown to the other. The brace helpers work on the text alone.
 */
#include "FBStringLatexExtension.h"

#include "FBCharacterTable_p.h"

#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace keelstone {

namespace {

using detail::CharacterTable;

// The replacements bring in backslashes and braces that are keys themselves, so the table suits a
// single pass over a text: "{" becomes "\{", and a second pass would make "\texttt{\symbol{92}}\{"
// of that.
const CharacterTable &controlTable()
{
    static const CharacterTable table = [] {
        CharacterTable t;
        t.add(u'"', QStringLiteral("''"));
        t.add(u'#', QStringLiteral("\\#"));
        t.add(u'$', QStringLiteral("\\$"));
        t.add(u'&', QStringLiteral("\\&"));
        t.add(u'%', QStringLiteral("\\%"));
        t.add(u'{', QStringLiteral("\\{"));
        t.add(u'}', QStringLiteral("\\}"));
        // The plain escape: the huge form breaks the line height of the text around it.
        t.add(u'_', QStringLiteral("\\_"));
        t.add(u'[', QStringLiteral("\\symbol{91}"));
        t.add(u']', QStringLiteral("\\symbol{93}"));
        t.add(u'\\', QStringLiteral("\\texttt{\\symbol{92}}"));
        t.add(u'~', QStringLiteral("\\symbol{126}"));
        t.add(u'^', QStringLiteral("\\symbol{94}"));
        t.add(u'>', QStringLiteral("\\texttt{>}"));
        t.add(u'<', QStringLiteral("\\texttt{<}"));
        return t;
    }();
    return table;
}

// The key is one UTF-16 unit, so a character that needs a surrogate pair cannot be entered. The
// form points to a string literal and needs no owner.
struct UnicodeEntry
{
    char16_t c;
    const char *latex;
};

// Symbols written between dollar signs in text mode and bare in math mode.
const std::vector<UnicodeEntry> &mathEntries()
{
    // The commands stand here without dollar signs; buildUnicodeTable adds them for text mode. Two
    // characters can share a command, as U+03BC and U+00B5 both give "\mu", so the list cannot
    // simply be turned round for reading back.
    static const std::vector<UnicodeEntry> entries = {
        {u'\u03B1', "\\alpha"},
        {u'\u03B2', "\\beta"},
        {u'\u03B3', "\\gamma"},
        {u'\u03B4', "\\delta"},
        {u'\u03B5', "\\varepsilon"},
        {u'\u03B6', "\\zeta"},
        {u'\u03B7', "\\eta"},
        {u'\u03B8', "\\theta"},
        {u'\u03B9', "\\iota"},
        {u'\u03BA', "\\kappa"},
        {u'\u03BB', "\\lambda"},
        {u'\u03BC', "\\mu"},
        {u'\u03BD', "\\nu"},
        {u'\u03BE', "\\xi"},
        // Omicron has no command of its own; it is the italic o.
        {u'\u03BF', "o"},
        {u'\u03C0', "\\pi"},
        {u'\u03C1', "\\rho"},
        {u'\u03C2', "\\varsigma"},
        {u'\u03C3', "\\sigma"},
        {u'\u03C4', "\\tau"},
        {u'\u03C5', "\\upsilon"},
        {u'\u03C6', "\\phi"},
        {u'\u03C7', "\\chi"},
        {u'\u03C8', "\\psi"},
        {u'\u03C9', "\\omega"},
        {u'\u03D6', "\\varpi"},
        {u'\u0393', "\\Gamma"},
        {u'\u0394', "\\Delta"},
        {u'\u0398', "\\Theta"},
        {u'\u039B', "\\Lambda"},
        {u'\u039E', "\\Xi"},
        {u'\u03A0', "\\Pi"},
        {u'\u03A3', "\\Sigma"},
        {u'\u03A5', "\\Upsilon"},
        {u'\u03A6', "\\Phi"},
        {u'\u03A8', "\\Psi"},
        {u'\u03A9', "\\Omega"},
        {u'\u2202', "\\partial"},
        {u'\u00B1', "\\pm"},
        {u'\u2260', "\\ne"},
        {u'\u2264', "\\le"},
        {u'\u226A', "\\ll"},
        {u'\u2265', "\\ge"},
        {u'\u226B', "\\gg"},
        {u'\u2248', "\\approx"},
        {u'\u2245', "\\cong"},
        {u'\u2261', "\\equiv"},
        {u'\u2022', "\\bullet"},
        {u'\u00B5', "\\mu"},
        {u'\u02DA', "\\,^{\\circ}"},
        {u'\u2203', "\\exists"},
        // The tilde operator is the similarity sign.
        {u'\u223C', "\\sim"},
    };
    return entries;
}

// Characters written the same way in both modes.
const std::vector<UnicodeEntry> &textEntries()
{
    // How a form ends decides what may follow it. Braces ("{\ss}") or a trailing blank ("\dag ")
    // close the command within the entry, while "\S" ends in a bare control word and relies on
    // separateControlWord when a letter comes next.
    static const std::vector<UnicodeEntry> entries = {
        {u'\u00DF', "{\\ss}"},
        {u'\u00A7', "\\S"},
        {u'\u2020', "\\dag "},
        {u'\u2021', "\\ddag "},
        {u'\u20AC', "\\texteuro "},
        {u'\u00B6', "\\P "},
        {u'\u00A9', "\\copyright "},
        {u'\u00A3', "\\pounds "},
        // A private-use sign of the old platform's fonts, shown as the paragraph sign.
        {u'\uF8FF', "\\P "},
        {u'\u00C5', "{\\AA}"},
        {u'\u00F8', "{\\o}"},
        {u'\u0152', "{\\OE}"},
        {u'\u00C6', "{\\AE}"},
        {u'\u00D8', "{\\O}"},
        {u'\u00E5', "\\r{a}"},
        {u'\u00E6', "{\\ae}"},
        {u'\u0153', "{\\oe}"},
        {u'\u00CD', "\\'{I}"},
        {u'\u00C1', "\\'{A}"},
        {u'\u00D3', "\\'{O}"},
        {u'\u00DA', "\\'{U}"},
        {u'\u00C9', "\\'{E}"},
        {u'\u00ED', "\\'{i}"},
        {u'\u00E1', "\\'{a}"},
        {u'\u00F3', "\\'{o}"},
        {u'\u00FA', "\\'{u}"},
        {u'\u00E9', "\\'{e}"},
        {u'\u00CC', "\\`{I}"},
        {u'\u00C0', "\\`{A}"},
        {u'\u00D2', "\\`{O}"},
        {u'\u00D9', "\\`{U}"},
        {u'\u00C8', "\\`{E}"},
        {u'\u00EC', "\\`{i}"},
        {u'\u00E0', "\\`{a}"},
        {u'\u00F2', "\\`{o}"},
        {u'\u00F9', "\\`{u}"},
        {u'\u00E8', "\\`{e}"},
        {u'\u00CE', "\\^{I}"},
        {u'\u00C2', "\\^{A}"},
        {u'\u00D4', "\\^{O}"},
        {u'\u00DB', "\\^{U}"},
        {u'\u00CA', "\\^{E}"},
        {u'\u00EE', "\\^{i}"},
        {u'\u00E2', "\\^{a}"},
        {u'\u00F4', "\\^{o}"},
        {u'\u00FB', "\\^{u}"},
        {u'\u00EA', "\\^{e}"},
        {u'\u00CF', "\\\"I"},
        {u'\u00C4', "\\\"A"},
        {u'\u00D6', "\\\"O"},
        {u'\u00DC', "\\\"U"},
        {u'\u00CB', "\\\"E"},
        {u'\u00EF', "\\\"i"},
        {u'\u00E4', "\\\"a"},
        {u'\u00F6', "\\\"o"},
        {u'\u00FC', "\\\"u"},
        {u'\u00EB', "\\\"e"},
        {u'\u00E7', "\\c{c}"},
        {u'\u00E3', "\\~{a}"},
        {u'\u00F1', "\\~{n}"},
        {u'\u00F5', "\\~{o}"},
        {u'\u2018', "\\symbol{96}"},
        {u'\u2019', "\\symbol{39}"},
        {u'\u201C', "\\symbol{92}"},
        {u'\u201D', "\\symbol{34}"},
        {u'\u275D', "\\symbol{92}"},
        {u'\u275E', "\\symbol{34}"},
        {u'\u00AB', "\"<"},
        {u'\u00BB', "\">"},
        {u'\u00BF', "?`"},
        {u'\u00A0', " \\nolinebreak "},
        {u'\u2010', "-"},
        {u'\u2011', "-"},
        {u'\u2012', "--"},
        {u'\u2013', "--"},
        {u'\u2014', "---"},
        {u'\u2015', "---"},
    };
    return entries;
}

// Both modes share the text entries; they differ in the mathematical symbols alone, where alpha is
// "$\alpha$" in text mode and "\alpha" in math mode.
CharacterTable buildUnicodeTable(bool textMode)
{
    CharacterTable t;
    for (const UnicodeEntry &e : mathEntries()) {
        QString cmd = QString::fromUtf8(e.latex);
        // The closing dollar sign also ends the command, so a letter after a symbol needs no blank
        // in text mode: alpha followed by "b" gives "$\alpha$b".
        t.add(e.c, textMode ? QLatin1Char('$') + cmd + QLatin1Char('$') : cmd);
    }
    for (const UnicodeEntry &e : textEntries())
        t.add(e.c, QString::fromUtf8(e.latex));
    return t;
}

const CharacterTable &unicodeTable(bool textMode)
{
    // The first call builds both tables, whichever mode it asks for; later calls just choose
    // between them. The returned reference stays valid because the tables are static.
    static const CharacterTable text = buildUnicodeTable(true);
    static const CharacterTable math = buildUnicodeTable(false);
    return textMode ? text : math;
}

bool isAsciiLetter(char16_t c)
{
    // Only these letters continue a LaTeX command name by default, so a wider Unicode test would
    // be wrong here. An "é" after a command is written as "\'{e}", whose backslash ends the name
    // by itself.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A replacement that ends in a control word ("\alpha", "\S") would swallow a letter that
// follows it ("\alphab" is no command): a blank ends the word then.
void separateControlWord(QString &replacement, char16_t next)
{
    if (!isAsciiLetter(next) || replacement.isEmpty() ||
        !isAsciiLetter(replacement.back().unicode()))
        return;
    // Walks back over the trailing letters to see what stands before them. "\alpha" leads to the
    // backslash and gets a blank. The form \"A stops at the quote, and omicron's "o" runs off the
    // front to -1; neither is a control word, so both stay as they are.
    qsizetype i = replacement.size() - 1;
    while (i >= 0 && isAsciiLetter(replacement[i].unicode()))
        --i;
    if (i >= 0 && replacement[i] == u'\\')
        replacement.append(u' ');
}

bool isUppercaseLetter(QChar c)
{
    // Titlecase letters are digraphs such as U+01C5, whose first part is a capital; they count as
    // capitals for bracing and unbracing alike.
    return c.category() == QChar::Letter_Uppercase || c.category() == QChar::Letter_Titlecase;
}

// LaTeX forms read back, longest first where one form holds another, so that the braced
// and backslashed diaeresis forms are taken whole before the bare double-quote form.
const std::vector<std::pair<QString, QChar>> &latexToUnicodeFirst()
{
    // The list is applied key by key from the front, each key exhausted before the next, so moving
    // an entry can change results.
    static const std::vector<std::pair<QString, QChar>> table = [] {
        std::vector<std::pair<QString, QChar>> t;
        struct Vowel
        {
            char v;
            char16_t acute, grave, circumflex, diaeresis;
        };
        const Vowel vowels[] = {
            {'i', u'\u00ED', u'\u00EC', u'\u00EE', u'\u00EF'},
            {'a', u'\u00E1', u'\u00E0', u'\u00E2', u'\u00E4'},
            {'o', u'\u00F3', u'\u00F2', u'\u00F4', u'\u00F6'},
            {'u', u'\u00FA', u'\u00F9', u'\u00FB', u'\u00FC'},
            {'e', u'\u00E9', u'\u00E8', u'\u00EA', u'\u00EB'},
        };
        // The braced forms come first because the shorter ones occur inside them. Were \"a tried
        // before {\"a}, the result would be "{ä}", and those braces would remain, since the final
        // unbracing takes capitals only.
        for (const Vowel &v : vowels) {
            const QString c(QLatin1Char(v.v));
            t.emplace_back(QStringLiteral("{\\\"") + c + QStringLiteral("}"), QChar(v.diaeresis));
            t.emplace_back(QStringLiteral("\\\"{") + c + QStringLiteral("}"), QChar(v.diaeresis));
            t.emplace_back(QStringLiteral("\\'{") + c + QStringLiteral("}"), QChar(v.acute));
            t.emplace_back(QStringLiteral("{\\'") + c + QStringLiteral("}"), QChar(v.acute));
            t.emplace_back(QStringLiteral("\\`{") + c + QStringLiteral("}"), QChar(v.grave));
            t.emplace_back(QStringLiteral("{\\`") + c + QStringLiteral("}"), QChar(v.grave));
            t.emplace_back(QStringLiteral("\\^{") + c + QStringLiteral("}"), QChar(v.circumflex));
        }
        // These must precede the bare quote forms below: "a applied to \"a would leave a stray
        // backslash before the "ä".
        for (const Vowel &v : vowels)
            t.emplace_back(QStringLiteral("\\\"") + QLatin1Char(v.v), QChar(v.diaeresis));
        const std::pair<char, char16_t> capitals[] = {{'I', u'\u00CF'},
                                                      {'A', u'\u00C4'},
                                                      {'O', u'\u00D6'},
                                                      {'U', u'\u00DC'},
                                                      {'E', u'\u00CB'}};
        // Braced capitals need no key of their own: {\"A} becomes "{Ä}" here, and the unbracing at
        // the end of stringFromLatexRepresentation makes it "Ä".
        for (auto [letter, c] : capitals)
            t.emplace_back(QStringLiteral("\\\"") + QLatin1Char(letter), QChar(c));
        for (const Vowel &v : vowels)
            t.emplace_back(QStringLiteral("\"") + QLatin1Char(v.v), QChar(v.diaeresis));
        t.emplace_back(QStringLiteral("{\\ae}"), QChar(u'\u00E6'));
        t.emplace_back(QStringLiteral("{\\oe}"), QChar(u'\u0153'));
        // The one escape from controlTable that is read back; "\%" or "\_", for example, stays as
        // written.
        t.emplace_back(QStringLiteral("\\&"), QChar(u'&'));
        return t;
    }();
    return table;
}

// Applied after the first list has finished. By then the braced acutes and the backslashed
// diaereses are gone, so the short keys here cannot cut into them: a bare "A still waiting is
// turned into "Ä", while \"A has already been taken whole.
const std::vector<std::pair<QString, QChar>> &latexToUnicodeSecond()
{
    static const std::vector<std::pair<QString, QChar>> table = [] {
        std::vector<std::pair<QString, QChar>> t;
        const std::pair<char, char16_t> acute[] = {{'i', u'\u00ED'},
                                                   {'a', u'\u00E1'},
                                                   {'o', u'\u00F3'},
                                                   {'u', u'\u00FA'},
                                                   {'e', u'\u00E9'}};
        for (auto [letter, c] : acute)
            t.emplace_back(QStringLiteral("\\'") + QLatin1Char(letter), QChar(c));
        const std::pair<char, char16_t> diaeresis[] = {
            {'i', u'\u00EF'}, {'a', u'\u00E4'}, {'o', u'\u00F6'}, {'u', u'\u00FC'},
            {'e', u'\u00EB'}, {'I', u'\u00CF'}, {'A', u'\u00C4'}, {'O', u'\u00D6'},
            {'U', u'\u00DC'}, {'E', u'\u00CB'}};
        for (auto [letter, c] : diaeresis)
            t.emplace_back(QStringLiteral("\"") + QLatin1Char(letter), QChar(c));
        return t;
    }();
    return table;
}

} // namespace

QString latexRepresentation(const QString &s)
{
    return latexRepresentation(s, true);
}

QString latexRepresentation(const QString &s, bool textMode)
{
    // The control characters have to go first. Their replacements are pure ASCII and the Unicode
    // table has no ASCII key, so the second pass leaves them alone. In the opposite order the
    // dollar signs and backslash of "$\alpha$" would themselves be escaped. Example: "5%ä" becomes
    // "5\%ä", then 5\%\"a.
    QString out = s;
    replaceControlCharactersForLateX(out);
    replaceUnicodesForLaTeX(out, textMode);
    return out;
}

core::Range rangeOfControlCharacterWithLaTeXReplacement(const QString &s, QString *replacement,
                                                        core::Range range)
{
    return controlTable().find(s, replacement, range);
}

core::Range rangeOfUnicodeWithLaTeXReplacement(const QString &s, QString *replacement,
                                               core::Range range, bool textMode)
{
    // The replacement is the table's own form: separateControlWord is not applied here, so a
    // caller that puts the text together has to separate a command such as "\S" from a following
    // letter.
    return unicodeTable(textMode).find(s, replacement, range);
}

core::Ref<core::MutableDictionary> replacementDicForUnicodeTranslationForText(bool textMode)
{
    // The forms are read from the finished table, not from the entry lists, so that text mode
    // includes the dollar signs.
    auto dic = core::MutableDictionary::with();
    const CharacterTable &table = unicodeTable(textMode);
    auto add = [&](const std::vector<UnicodeEntry> &entries) {
        for (const UnicodeEntry &e : entries)
            dic->setObjectForKey(core::str(table.replacement(e.c)), QString(QChar(e.c)));
    };
    add(mathEntries());
    add(textEntries());
    return dic;
}

QString &replaceControlCharactersForLateX(QString &s)
{
    // No separating step is passed: each control replacement ends in a sign or a brace, so a
    // following letter cannot run into a command name.
    return detail::replaceEach(s, controlTable());
}

QString &replaceUnicodesForLaTeX(QString &s)
{
    return replaceUnicodesForLaTeX(s, true);
}

QString &replaceUnicodesForLaTeX(QString &s, bool textMode)
{
    // The extra step looks at the character after the one replaced: "§a" becomes "\S a", but "§1"
    // becomes "\S1".
    return detail::replaceEach(s, unicodeTable(textMode), separateControlWord);
}

QString prefixedWithBackSlash(const QString &s)
{
    return QLatin1Char('\\') + s;
}

QString stringFromLatexRepresentation(const QString &s)
{
    // Each key's first occurrence is replaced while the text holds the key: a replacement
    // can form the key again with the text before it ("\\&" ends as "&"). The text before
    // a replacement holds no occurrence, so the next search starts just before it.
    QString out = s;
    auto replaceWhilePresent = [&out](const QString &key, QChar c) {
        qsizetype at = out.indexOf(key);
        while (at >= 0) {
            out.replace(at, key.size(), c);
            // The new character may complete the key together with up to key.size() - 1 characters
            // before it, hence the step back. For two backslashes and "&", the key is found at 1,
            // the search resumes at 1 - 2 + 1 = 0 and finds it again there. Each key is longer
            // than its replacement, so the text shrinks and the loop ends.
            at = out.indexOf(key, std::max<qsizetype>(0, at - key.size() + 1));
        }
    };
    for (const auto &[key, c] : latexToUnicodeFirst())
        replaceWhilePresent(key, c);
    for (const auto &[key, c] : latexToUnicodeSecond())
        replaceWhilePresent(key, c);
    // Must come last, because the lists above can themselves produce a braced capital.
    return stringAfterRemovingEmbracesFromUppercaseCharacters(out);
}

std::optional<QString> stringBetweenBraces(const QString &s)
{
    return stringBetweenBracesInRange(s, nullptr);
}

std::optional<QString> stringBetweenBracesInRange(const QString &s, core::Range *range)
{
    return stringBetweenBracesFromIndex(s, 0, range);
}

std::optional<QString> stringBetweenBracesFromIndex(QStringView s, qsizetype from,
                                                    core::Range *range)
{
    // An empty text, or a start at or past the end, counts as no group found.
    if (from < 0 || from >= s.size())
        return std::nullopt;
    qsizetype open = s.indexOf(u'{', from);
    if (open < 0)
        return std::nullopt;
    // Counts nesting so that an inner group does not end the outer one: in "{a{b}c}" the depth
    // goes 1, 2, 1, 0 and the last brace closes.
    int depth = 1;
    qsizetype close = -1;
    for (qsizetype i = open + 1; i < s.size(); ++i) {
        if (s[i] == u'{') {
            ++depth;
        } else if (s[i] == u'}') {
            if (--depth == 0) {
                close = i;
                break;
            }
        }
    }
    if (close < 0)
        return std::nullopt;
    // Written on success alone, and counted from the start of the view, not from `from`: in "ab
    // {cd}" the group is Range(3, 4). A scan can continue at the end of this range.
    if (range)
        *range = core::Range(open, close - open + 1);
    // For "{}" the length is 0, and the answer is an empty text, which differs from nothing found.
    QStringView content = s.mid(open + 1, close - open - 1);
    while (content.size() >= 2 && content.front() == u'{' && content.back() == u'}')
        content = content.mid(1, content.size() - 2);
    // The view belongs to the caller; the copy lets the result outlive it.
    return content.toString();
}

QString stringAfterEmbracingUppercaseCharacters(const QString &s)
{
    QString out = s;
    bool math = false;
    qsizetype i = 1;
    while (i < out.size()) {
        QChar c = out[i];
        if (c == u'$') {
            math = !math;
            ++i;
        } else if (!math && isUppercaseLetter(c)) {
            out.replace(i, 1, QLatin1Char('{') + c + QLatin1Char('}'));
            // One character has become three, so this steps past the closing brace and the capital
            // is not met again: "aBC" becomes "a{B}C" with the index at 4, then "a{B}{C}".
            i += 3;
        } else {
            ++i;
        }
    }
    return out;
}

QString stringAfterRemovingEmbracesFromUppercaseCharacters(const QString &s)
{
    QString out = s;
    qsizetype p = out.indexOf(u'{');
    while (p >= 0) {
        // The length test comes first and keeps both reads inside the text when a brace stands
        // near the end. "{AB}" does not match and stays braced.
        if (p + 2 < out.size() && isUppercaseLetter(out[p + 1]) && out[p + 2] == u'}')
            out.replace(p, 3, QString(out[p + 1]));
        // Moves on past the current position after a replacement too, so one pair goes per
        // capital: "{{A}}" becomes "{A}".
        p = out.indexOf(u'{', p + 1);
    }
    return out;
}

} // namespace keelstone
