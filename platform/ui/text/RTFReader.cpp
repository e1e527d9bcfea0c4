// The RTF and RTFD readers.
#include "RTF.h"

#include "ParagraphStyle.h"
#include "AttachmentImages.h"
#include "TextAttachment.h"
#include "TextStorage.h"

#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <bit>
#include <map>
#include <vector>

namespace ui {

// Kept outside the anonymous namespace because RTFWriter.cpp declares the same function and
// searches it backwards; a change of signature has to be made in both files.
char16_t windows1252(uchar byte);

// Maps a byte to its UTF-16 unit. Only 0x80 to 0x9F go through the table, since every other byte
// of the code page has the same value as its Unicode code point: 0xE9 simply becomes U+00E9.
char16_t windows1252(uchar byte)
{
    // Indexed by byte minus 0x80, so the order and the count of 32 must stay. Bytes the code page
    // leaves unassigned stand for themselves, which gives each byte some character and spares the
    // callers an error case.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? high[byte - 0x80] : char16_t(byte);
}

namespace {

// In bytes. Input of exactly this size is still read; one byte more is refused before any parsing.
constexpr qsizetype MaxInput = 64 * 1024 * 1024;
// Counts the groups open at one time, not the groups in the document. It bounds the stack of saved
// states: the 256th open brace is accepted and the 257th ends the reading with an error.
constexpr int MaxDepth = 256;
constexpr int MaxWordLetters = 32;
// The minus sign counts, so "-2147483648" just fits. Whatever passes this limit also fits a long
// long, and control() can convert it before clamping.
constexpr int MaxNumberCharacters = 11;
// Shared limit of the font and the colour table. Entries beyond it are dropped without an error.
constexpr int MaxTableEntries = 4096;
constexpr int MaxTabs = 64;
// Applied in both directions by points(): 200000 twips give 10000 points, and anything larger
// gives the same.
constexpr double MaxIndent = 10000; // points

// Says what becomes of the characters and control words of the current group. It is part of State,
// so the closing brace of a font table or a skipped group brings back the destination of the group
// around it with no further bookkeeping.
enum class Destination
{
    Text,
    FontTable,
    ColorTable,
    Graphic,
    Skip
};

// Paragraph settings as the control words give them. They stay in twips, a twentieth of a point,
// until currentAttributes() builds a style, so comparing them and forming cache keys is exact
// integer work.
struct Paragraph
{
    TextAlignment alignment = TextAlignment::Natural;
    int firstIndent = 0, leftIndent = 0, rightIndent = 0, spaceAfter = 0, leading = 0; // twips
    std::vector<TextTab> tabs;
    // Type for the next \tx only. RTF writes the type first, as in \tqr\tx2880, and the tab that
    // uses it sets this back to LeftTab.
    TextTabType nextTabType = TextTabType::LeftTab;

    // Leaves nextTabType out on purpose: a type still waiting for its \tx has no effect on how the
    // paragraph looks.
    [[nodiscard]] bool sameStyle(const Paragraph &o) const
    {
        return alignment == o.alignment && firstIndent == o.firstIndent &&
               leftIndent == o.leftIndent && rightIndent == o.rightIndent &&
               spaceAfter == o.spaceAfter && leading == o.leading && tabs == o.tabs;
    }
};

// Everything a group inherits and gives back. It is copied whole on an opening brace and restored
// on the closing one, so a setting that must end with its group belongs here and one that must
// outlive it belongs in Reader.
struct State
{
    Destination destination = Destination::Text;
    int font = 0;
    // Twice the point size, as \fs gives it: 24 is 12 points. \plain and an \fs without a number
    // go back to the same value.
    int halfPoints = 24;
    bool bold = false, italic = false;
    int foreground = 0, background = 0;
    int skipCount = 1; // \uc
    Paragraph paragraph;
};

// Converts twentieths of a point and clamps the result, so 720 becomes 36.0 and an absurd indent
// in the input stays within layout range.
double points(int twips)
{
    return std::clamp(twips / 20.0, -MaxIndent, MaxIndent);
}

// Turns a font table name into a font, with fallbacks: first the styled names of a family, then
// the name as given, then the user font of that size. A bold "Helvetica" tries "Helvetica-Bold",
// while "Courier-Bold" is looked up unchanged even if bold is set.
core::Ref<Font> fontFor(const QString &name, double size, bool bold, bool italic)
{
    // A PostScript name with its style says it all; a family takes bold and italic.
    if (!name.contains(u'-') && (bold || italic)) {
        const QStringList suffixes = bold && italic ? QStringList{"-BoldItalic", "-BoldOblique"}
                                     : bold         ? QStringList{"-Bold"}
                                                    : QStringList{"-Italic", "-Oblique"};
        // The order matters: the "Italic" spelling wins over "Oblique" where a family has both. If
        // no suffix fits, the code below settles for the family without the style.
        for (const QString &suffix : suffixes)
            if (core::Ref<Font> f = Font::fontWithNameSize(name + suffix, size))
                return f;
    }
    if (core::Ref<Font> f = Font::fontWithNameSize(name, size))
        return f;
    return Font::userFontOfSize(size);
}

// Parses RTF in one forward pass. step() takes a byte and hands it to the group handling, to
// control() or to character(); control words change _state or a table, and characters go where the
// state's destination sends them. Text collects in _text with attribute runs beside it, and read()
// makes the attributed string at the end. The first error stops the loop. The object keeps only
// references to the input and the resolver, so both must outlive it, and it serves a single
// read().
class Reader
{
public:
    Reader(QByteArrayView in, const RTFAttachmentResolver &attachments)
        : _in(in), _attachments(attachments)
    {
    }

    core::Result<core::Ref<core::AttributedString>> read()
    {
        if (_in.size() > MaxInput)
            return core::Error{QStringLiteral("RTF data too large")};
        if (!_in.startsWith("{\\rtf"))
            return core::Error{QStringLiteral("Not RTF data")};
        // Ends in one of three ways: an error, the brace that closes the outermost group, or the
        // end of the input. The last one means a group was left open, which the next check
        // reports.
        while (_pos < _in.size() && _error.isEmpty() && !_done)
            step();
        if (_error.isEmpty() && !_done)
            _error = QStringLiteral("Unbalanced groups in RTF data");
        // White space and NUL bytes may follow the last brace. Anything else makes the whole read
        // fail, even though the text is already complete.
        for (; _error.isEmpty() && _pos < _in.size(); ++_pos)
            if (!QChar::isSpace(uchar(_in[_pos])) && _in[_pos] != '\0')
                _error = QStringLiteral("Data after the end of the RTF document");
        if (!_error.isEmpty())
            return core::Error{_error};
        // The first run's attributes cover the text at once; only runs unlike it are set.
        auto result = core::MutableAttributedString::with(
            _text, _runs.empty() ? core::Ref<core::Dictionary>() : _runs.front().second);
        // Starts at 1 because the first run was applied on creation. A run has no stored length:
        // it reaches to the start of the next one, and the last reaches to the end of the text.
        for (size_t k = 1; k < _runs.size(); ++k) {
            if (_runs[k].second == _runs.front().second)
                continue;
            const qsizetype start = _runs[k].first;
            const qsizetype end = k + 1 < _runs.size() ? _runs[k + 1].first : _text.size();
            result->setAttributes(_runs[k].second, core::Range(start, end - start));
        }
        // Attachments sit only on their characters here; paragraph styles need fixing only
        // where one changed inside a paragraph.
        if (_mixedParagraphStyles)
            fixAttributesInRange(*result, core::Range(0, result->length()));
        return core::cast<core::AttributedString>(result->copy());
    }

private:
    void step()
    {
        const char c = _in[_pos];
        switch (c) {
        case '{':
            ++_pos;
            if (_stack.size() >= size_t(MaxDepth)) {
                _error = QStringLiteral("RTF groups nested too deeply");
                return;
            }
            // Saves the state but does not reset it, because a new group inherits the settings of
            // the one around it.
            _stack.push_back(_state);
            _skip = 0;
            return;
        case '}':
            ++_pos;
            endGroup();
            return;
        case '\\':
            ++_pos;
            control();
            return;
        // Raw line breaks only wrap the source and are no text. Paragraph ends come from \par or
        // from a backslash in front of the break.
        case '\r':
        case '\n':
            ++_pos;
            return;
        default:
            ++_pos;
            character(QChar(windows1252(uchar(c))));
            return;
        }
    }

    void endGroup()
    {
        // The stack holds one saved state per open group, so an empty one means this brace closes
        // nothing.
        if (_stack.empty()) {
            _error = QStringLiteral("Unbalanced groups in RTF data");
            return;
        }
        // Saves a last font name that had no semicolon before the brace. After a normal
        // "Helvetica;" the name is already empty and the call stores nothing.
        if (_state.destination == Destination::FontTable)
            endFont();
        // Has to be worked out before the state is restored. Comparing with the enclosing group
        // makes sure that a group nested inside the graphic's group does not add the attachment a
        // second time.
        const bool graphic = _state.destination == Destination::Graphic &&
                             _stack.back().destination != Destination::Graphic;
        _state = _stack.back();
        _stack.pop_back();
        _skip = 0;
        _dirty = true;
        // Called after the state is restored, so the attachment gets the attributes of the text
        // around the graphic group and not those set inside it.
        if (graphic)
            attachment(_graphicName.trimmed());
        if (_stack.empty())
            _done = true;
    }

    // Reads what follows a backslash: either a word of letters with an optional signed number and
    // one delimiting space, or a single symbol. In "\fi-360 x" the word is "fi", the number is
    // -360, the space disappears and "x" is the next character.
    void control()
    {
        if (_pos >= _in.size()) {
            _error = QStringLiteral("RTF data ends inside a control word");
            return;
        }
        const char c = _in[_pos];
        if (std::isalpha(uchar(c))) {
            const qsizetype start = _pos;
            while (_pos < _in.size() && std::isalpha(uchar(_in[_pos])))
                ++_pos;
            if (_pos - start > MaxWordLetters) {
                _error = QStringLiteral("RTF control word too long");
                return;
            }
            const QByteArrayView word = _in.sliced(start, _pos - start);
            const qsizetype numberStart = _pos;
            if (_pos < _in.size() && _in[_pos] == '-')
                ++_pos;
            while (_pos < _in.size() && std::isdigit(uchar(_in[_pos])))
                ++_pos;
            const qsizetype numberLength = _pos - numberStart;
            if (numberLength > MaxNumberCharacters) {
                _error = QStringLiteral("RTF number too long");
                return;
            }
            bool hasNumber = numberLength > 0;
            long long number = 0;
            if (hasNumber) {
                bool ok = false;
                number = _in.sliced(numberStart, numberLength).toLongLong(&ok);
                if (!ok)
                    hasNumber = false; // a lone "-"
            }
            // Exactly one space belongs to the control word. A second one is text and must stay.
            if (_pos < _in.size() && _in[_pos] == ' ')
                ++_pos;
            // Halving the int range keeps later sums in range: currentAttributes() adds the
            // first-line and left indents, and two values of INT_MAX / 2 still fit an int.
            controlWord(word, hasNumber,
                        int(std::clamp<long long>(number, INT_MIN / 2, INT_MAX / 2)));
            return;
        }
        ++_pos;
        switch (c) {
        case '\'': {
            if (_pos + 2 > _in.size()) {
                _error = QStringLiteral("RTF data ends inside an escape");
                return;
            }
            bool ok = false;
            const int byte = _in.sliced(_pos, 2).toInt(&ok, 16);
            // The digits are checked one by one because toInt() also takes a sign or white space,
            // so "+5" would otherwise pass as a byte.
            if (!ok || !std::isxdigit(uchar(_in[_pos])) || !std::isxdigit(uchar(_in[_pos + 1]))) {
                _error = QStringLiteral("Malformed RTF escape");
                return;
            }
            _pos += 2;
            character(QChar(windows1252(uchar(byte))));
            return;
        }
        case '\\':
        case '{':
        case '}':
            character(QChar(QLatin1Char(c)));
            return;
        case '~':
            character(QChar(0x00A0));
            return;
        case '_':
            character(QChar(0x2011));
            return;
        // Marks a destination that a reader may ignore, so its group is hidden by default. A word
        // right after it that sets its own destination, such as \fonttbl, overrides this in
        // controlWord().
        case '*':
            _state.destination = Destination::Skip;
            return;
        // A backslash before a raw line break means the same as \par. In a CR LF pair the first
        // character gives the paragraph end, and step() passes over the second.
        case '\n':
        case '\r':
            controlWord("par", false, 0);
            return;
        default:
            return; // "\-" and unknown symbols show nothing
        }
    }

    // Handles the words that open a destination first, whatever the current one is, and then lets
    // the destination decide about the rest. Only words met in the Text destination reach
    // textWord().
    void controlWord(QByteArrayView w, bool hasNumber, int n)
    {
        // Groups whose content is not body text. Being in this set is what hides them; an unknown
        // word leaves the destination as it is, so the text of its group shows.
        static const QSet<QByteArray> skipped = {"stylesheet",   "info",      "pict",
                                                 "header",       "footer",    "headerl",
                                                 "headerr",      "footerl",   "footerr",
                                                 "footnote",     "listtable", "listoverridetable",
                                                 "fldinst",      "themedata", "colorschememapping",
                                                 "latentstyles", "datastore", "xmlnstbl",
                                                 "rsidtbl",      "generator", "filetbl",
                                                 "revtbl",       "object",    "nonshppict",
                                                 "shppict",      "bkmkstart", "bkmkend",
                                                 "field",        "private",   "userprops",
                                                 "docvar"};
        if (w == "fonttbl") {
            _state.destination = Destination::FontTable;
            return;
        }
        if (w == "colortbl") {
            _state.destination = Destination::ColorTable;
            return;
        }
        if (w == "NeXTGraphic") {
            _state.destination = Destination::Graphic;
            _graphicName.clear();
            _graphicNameDone = false;
            return;
        }
        if (skipped.contains(w.toByteArray())) {
            // "field" returns without changing the destination, which lets the result group inside
            // appear as normal text. The instruction part is hidden by its own entry, "fldinst".
            if (w != "field") // a field shows its result
                _state.destination = Destination::Skip;
            return;
        }
        switch (_state.destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            // The number opens a new entry, so a name still being collected must be stored under
            // the old index before that index changes.
            if (w == "f") {
                endFont();
                _fontIndex = n;
            }
            return;
        case Destination::ColorTable:
            if (w == "red")
                _red = std::clamp(n, 0, 255), _colorSet = true;
            else if (w == "green")
                _green = std::clamp(n, 0, 255), _colorSet = true;
            else if (w == "blue")
                _blue = std::clamp(n, 0, 255), _colorSet = true;
            return;
        case Destination::Graphic:
            _graphicNameDone = true;
            return;
        case Destination::Text:
            break;
        }
        textWord(w, hasNumber, n);
    }

    void textWord(QByteArrayView w, bool hasNumber, int n)
    {
        State &s = _state;
        Paragraph &p = s.paragraph;
        // Toggle words are on without a number or with one other than zero: \b and \b1 switch bold
        // on, \b0 switches it off.
        const bool on = !hasNumber || n != 0;
        if (w == "par" || w == "sect") {
            character(u'\n');
        } else if (w == "line") {
            character(QChar(0x2028));
        } else if (w == "tab") {
            character(u'\t');
        } else if (w == "u") {
            if (!hasNumber)
                return;
            // RTF writes the number as a signed 16-bit value, so units from 0x8000 up arrive
            // negative: -3913 + 65536 = 61623, which is U+F0B7. A character outside the basic
            // plane comes as two such words, one per surrogate.
            const int unit = n < 0 ? n + 65536 : n;
            _skip = 0;
            character(QChar(char16_t(std::clamp(unit, 0, 0xFFFF))));
            _skip = s.skipCount;
            return;
        } else if (w == "uc") {
            // Zero is allowed and means no fallback follows. The upper limit keeps a bad number
            // from swallowing long stretches of text.
            s.skipCount = std::clamp(hasNumber ? n : 1, 0, 16);
        } else if (w == "emdash") {
            character(QChar(0x2014));
        } else if (w == "endash") {
            character(QChar(0x2013));
        } else if (w == "bullet") {
            character(QChar(0x2022));
        } else if (w == "lquote") {
            character(QChar(0x2018));
        } else if (w == "rquote") {
            character(QChar(0x2019));
        } else if (w == "ldblquote") {
            character(QChar(0x201C));
        } else if (w == "rdblquote") {
            character(QChar(0x201D));
        } else {
            _dirty = true;
            if (w == "f")
                s.font = n;
            else if (w == "fs")
                s.halfPoints = std::clamp(hasNumber ? n : 24, 2, 3276);
            else if (w == "b")
                s.bold = on;
            else if (w == "i")
                s.italic = on;
            else if (w == "plain")
                s.halfPoints = 24, s.bold = s.italic = false, s.foreground = s.background = 0;
            else if (w == "cf")
                s.foreground = n;
            else if (w == "cb" || w == "highlight")
                s.background = n;
            else if (w == "pard")
                p = Paragraph();
            else if (w == "ql")
                p.alignment = TextAlignment::Left;
            else if (w == "qr")
                p.alignment = TextAlignment::Right;
            else if (w == "qc")
                p.alignment = TextAlignment::Center;
            else if (w == "qj")
                p.alignment = TextAlignment::Justified;
            else if (w == "qn")
                p.alignment = TextAlignment::Natural;
            else if (w == "fi")
                p.firstIndent = n;
            else if (w == "li")
                p.leftIndent = n;
            else if (w == "ri")
                p.rightIndent = n;
            else if (w == "sa")
                p.spaceAfter = n;
            else if (w == "slleading")
                p.leading = n;
            else if (w == "tqr")
                p.nextTabType = TextTabType::RightTab;
            else if (w == "tqc")
                p.nextTabType = TextTabType::CenterTab;
            else if (w == "tqdec")
                p.nextTabType = TextTabType::DecimalTab;
            else if (w == "tx" && p.tabs.size() < size_t(MaxTabs)) {
                // Negative positions become 0, because a tab cannot stand left of the margin here.
                p.tabs.push_back({p.nextTabType, std::clamp(points(n), 0.0, MaxIndent)});
                p.nextTabType = TextTabType::LeftTab;
            } else
                _dirty = false; // unknown words are skipped
        }
    }

    // The single entry for every decoded character, whether it came as a plain byte, an escape or
    // a word. The destination decides whether it becomes text, part of a name, a table separator
    // or nothing.
    void character(QChar c)
    {
        if (_skip > 0) {
            --_skip;
            return;
        }
        switch (_state.destination) {
        case Destination::Text:
            // Only the very next character is tested. The flag is cleared either way, so a real
            // U+00AC later in the text is kept.
            if (_swallowPlaceholder) {
                _swallowPlaceholder = false;
                if (c == QChar(0x00AC))
                    return;
            }
            append(c, currentAttributes());
            return;
        case Destination::FontTable:
            if (c == u';')
                endFont();
            else if (_fontName.size() < 256)
                _fontName += c;
            return;
        case Destination::ColorTable:
            // Each semicolon closes one entry, and the position in the vector is the colour
            // number. An entry without components is stored as null, so the customary empty first
            // entry still takes number 0.
            if (c == u';' && _colors.size() < size_t(MaxTableEntries)) {
                _colors.push_back(_colorSet ? Color::colorWithDeviceRedGreenBlueAlpha(
                                                  _red / 255.0, _green / 255.0, _blue / 255.0, 1.0)
                                            : core::Ref<Color>());
                _red = _green = _blue = 0;
                _colorSet = false;
            }
            return;
        case Destination::Graphic:
            if (!_graphicNameDone && _graphicName.size() < 1024)
                _graphicName += c;
            return;
        case Destination::Skip:
            return;
        }
    }

    // Stores the collected name under the current index and starts a new one. It may be called
    // more than once for an entry, since an empty name is ignored. A repeated index replaces the
    // earlier name.
    void endFont()
    {
        const QString name = _fontName.trimmed();
        if (!name.isEmpty() && _fontIndex >= 0 && _fonts.size() < size_t(MaxTableEntries))
            _fonts[_fontIndex] = name;
        _fontName.clear();
    }

    void attachment(const QString &name)
    {
        // The placeholder character after the graphic group stands for the attachment.
        _swallowPlaceholder = true;
        // The placeholder flag is already set here, so a graphic without a resolver or a name
        // vanishes together with its placeholder.
        if (!_attachments || name.isEmpty())
            return;
        core::Ref<TextAttachment> attachment = _attachments(name);
        if (!attachment)
            return;
        // Built immutable at once: the text keeps it without another copy.
        const core::Ref<core::Dictionary> base = currentAttributes();
        QVarLengthArray<core::Id, 8> keys, objects;
        for (const core::Dictionary::Entry &e : *base) {
            keys.push_back(e.key);
            objects.push_back(e.value);
        }
        // Created on first use and then shared by all attachments of the document; most text has
        // none and never needs it.
        if (!_attachmentKey)
            _attachmentKey = core::String::with(AttachmentAttributeName);
        keys.push_back(_attachmentKey);
        objects.push_back(attachment);
        append(AttachmentCharacter,
               core::Dictionary::withObjectsForKeys({objects.data(), size_t(objects.size())},
                                                    {keys.data(), size_t(keys.size())}));
    }

    // Adds one character and keeps the runs in step. A new run begins only when the attributes
    // differ from those of the last one, so run starts strictly increase and the first is 0.
    void append(QChar c, const core::Ref<core::Dictionary> &attributes)
    {
        const qsizetype n = _text.size();
        // A "\n" after "\r" ends the paragraph the "\r" ends.
        const bool paragraphStarts = n == 0 || (isParagraphSeparator(_text[n - 1]) &&
                                                !(_text[n - 1] == u'\r' && c == u'\n'));
        if (_runs.empty() || _runs.back().second != attributes) {
            // Once set, the flag stays set, and the comparison is needed only at a new run inside
            // a paragraph. It decides whether read() has to pay for fixing the whole text.
            if (!paragraphStarts && !_mixedParagraphStyles)
                _mixedParagraphStyles = !_state.paragraph.sameStyle(_paragraphStart);
            _runs.emplace_back(n, attributes);
        }
        if (paragraphStarts)
            _paragraphStart = _state.paragraph;
        _text += c;
    }

    static bool isParagraphSeparator(QChar c)
    {
        return c == u'\n' || c == u'\r' || c == QChar(0x2029);
    }

    core::Ref<core::Dictionary> currentAttributes()
    {
        if (!_dirty && _current)
            return _current;
        _dirty = false;
        const State &s = _state;
        const Paragraph &p = s.paragraph;
        // The state's values are the key: groups open and close around every attachment and
        // field, and most of them end where they began.
        Key key{s.font,        s.halfPoints, int(s.bold) * 2 + int(s.italic),
                s.foreground,  s.background, int(p.alignment),
                p.firstIndent, p.leftIndent, p.rightIndent,
                p.spaceAfter,  p.leading};
        // Each tab adds three ints after the eleven fixed ones: its type and the two halves of the
        // position's bits. The fixed part comes first, so states with different tabs cannot share
        // a key.
        for (const TextTab &t : p.tabs) {
            key.append(int(t.type));
            const qint64 bits = std::bit_cast<qint64>(double(t.location));
            key.append(int(bits >> 32));
            key.append(int(bits));
        }
        if (_current && key == _currentKey)
            return _current;
        _currentKey = key;
        const QByteArray bytes(reinterpret_cast<const char *>(key.data()),
                               key.size() * qsizetype(sizeof(int)));
        // Reusing the dictionary saves building fonts and styles again, and it lets append()
        // continue a run when formatting returns to an earlier state.
        if (auto it = _cache.find(bytes); it != _cache.end())
            return _current = *it;
        auto attributes = core::MutableDictionary::with();
        auto font = _fonts.find(s.font);
        attributes->setObjectForKey(
            fontFor(font != _fonts.end() ? font->second : QStringLiteral("Helvetica"),
                    s.halfPoints / 2.0, s.bold, s.italic),
            FontAttributeName);
        // Number 0 and numbers outside the table give null, and the attribute is then left out of
        // the dictionary.
        auto colour = [&](int index) -> core::Ref<Color> {
            return index > 0 && size_t(index) < _colors.size() ? _colors[size_t(index)] : nullptr;
        };
        if (core::Ref<Color> c = colour(s.foreground))
            attributes->setObjectForKey(c, ForegroundColorAttributeName);
        if (core::Ref<Color> c = colour(s.background))
            attributes->setObjectForKey(c, BackgroundColorAttributeName);
        auto style = MutableParagraphStyle::with();
        style->setAlignment(p.alignment);
        style->setHeadIndent(points(p.leftIndent));
        // RTF gives the first-line indent relative to the left indent, while the style wants it
        // from the margin: \li720\fi-360 gives a head indent of 36 and a first line at 18 points.
        style->setFirstLineHeadIndent(points(p.leftIndent + p.firstIndent));
        // Negative because the right indent is measured inwards from the trailing edge: \ri1440
        // becomes -72.
        style->setTailIndent(-points(p.rightIndent));
        style->setParagraphSpacing(std::max(0.0, points(p.spaceAfter)));
        style->setLineSpacing(std::max(0.0, points(p.leading)));
        if (!p.tabs.empty())
            style->setTabStops(p.tabs);
        // A style equal to the default is left out, which keeps dictionaries of plain text small.
        if (!style->isEqual(ParagraphStyle::defaultParagraphStyle().get()))
            attributes->setObjectForKey(style->copy(), ParagraphStyleAttributeName);
        _current = core::cast<core::Dictionary>(attributes->copy());
        // Beyond 1024 entries new dictionaries still work but are no longer remembered, so odd
        // input cannot make the cache grow without end.
        if (_cache.size() < 1024)
            _cache.insert(bytes, _current);
        return _current;
    }

    QByteArrayView _in;
    const RTFAttachmentResolver &_attachments;
    qsizetype _pos = 0;
    QString _error;
    bool _done = false;
    std::vector<State> _stack;
    State _state;
    int _skip = 0; // fallback characters of a "\u" still to skip
    std::map<int, QString> _fonts;
    int _fontIndex = 0;
    QString _fontName;
    // Indexed by the number in \cf and \cb. A null entry means no colour of its own.
    std::vector<core::Ref<Color>> _colors;
    int _red = 0, _green = 0, _blue = 0;
    // Tells an empty entry from black: "\red0\green0\blue0;" stores a colour, a lone ";" stores
    // null.
    bool _colorSet = false;
    QString _graphicName;
    bool _graphicNameDone = false;
    bool _swallowPlaceholder = false;
    QString _text;
    // Start offset and attributes of each run, in text order.
    std::vector<std::pair<qsizetype, core::Ref<core::Dictionary>>> _runs;
    core::Ref<core::Dictionary> _current;
    bool _dirty = true;
    using Key = QVarLengthArray<int, 16>;
    Key _currentKey;
    Paragraph _paragraphStart; // the state of the paragraph's first character
    bool _mixedParagraphStyles = false;
    core::Id _attachmentKey;
    QHash<QByteArray, core::Ref<core::Dictionary>> _cache;
};

} // namespace

// The reader lives only for this call, so holding the bytes and the resolver by reference is
// enough.
core::Result<core::Ref<core::AttributedString>> readRTF(QByteArrayView bytes,
                                                        const RTFAttachmentResolver &attachments)
{
    return Reader(bytes, attachments).read();
}

// Reads TXT.rtf of the folder and lets its graphics refer to the files beside it. A folder without
// a readable TXT.rtf is an error, but a graphic whose file is missing is merely left out.
core::Result<core::Ref<core::AttributedString>> readRTFD(const FileWrapper &wrapper)
{
    const core::Ref<core::Dictionary> files = wrapper.fileWrappers();
    if (!wrapper.isDirectory() || !files)
        return core::Error{QStringLiteral("Not an RTFD folder")};
    const auto text = core::cast<FileWrapper>(files->objectForKey(QStringLiteral("TXT.rtf")));
    if (!text || !text->isRegularFile() || !text->regularFileContents())
        return core::Error{QStringLiteral("No TXT.rtf in the RTFD folder")};
    // Every reference to a file shares its picture, which none reads before it is shown.
    const auto images = core::make<AttachmentImages>();
    // Keeps failed lookups too, as null, so a name used many times is checked and searched once.
    QHash<QString, core::Ref<FileWrapper>> resolved;
    return readRTF(text->regularFileContents()->bytes(),
                   [&](const QString &name) -> core::Ref<TextAttachment> {
                       auto it = resolved.find(name);
                       if (it == resolved.end()) {
                           // Names come from outside: only a plain name of this folder serves.
                           core::Ref<FileWrapper> file;
                           if (FileWrapper::isValidFilename(name) &&
                               name != QStringLiteral("TXT.rtf"))
                               file = core::cast<FileWrapper>(files->objectForKey(name));
                           it = resolved.insert(name, file);
                       }
                       // Each reference gets its own attachment object, while the file wrapper and
                       // the pictures behind it are shared.
                       return *it ? core::make<TextAttachment>(*it, images) : nullptr;
                   });
}

} // namespace ui
