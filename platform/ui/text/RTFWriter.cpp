// The RTF and RTFD writers and the platform's calls.
#include "RTF.h"

#include "ParagraphStyle.h"
#include "TextAttachment.h"
#include "TextAttachmentCell.h"
#include "TextStorage.h"

#include <platform/ui/files/FileWrapper.h>
#include <platform/ui/graphics/Color.h>
#include <platform/ui/graphics/Font.h>
#include <platform/ui/graphics/TextAttributes.h>

#include <platform/core/text/AttributedString.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <map>

namespace ui {

// Defined in RTFReader.cpp. Using the reader's own table keeps both directions of the mapping in
// agreement.
char16_t windows1252(uchar byte);

namespace {

// The Windows-1252 byte of a character; 0 where there is none.
uchar windows1252Byte(QChar c)
{
    // ASCII and 0xA0 to 0xFF have the same value in both sets, so only the 32 bytes between need
    // the search.
    if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF))
        return uchar(c.unicode());
    for (int b = 0x80; b < 0xA0; ++b)
        if (windows1252(uchar(b)) == c.unicode())
            return uchar(b);
    return 0;
}

// Writes one UTF-16 unit so that it cannot be taken for RTF syntax. Control characters from 0x01
// to 0x1F and 0x7F produce nothing.
void escaped(QByteArray &out, QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\\' || u == u'{' || u == u'}') {
        out += '\\';
        out += char(u);
    } else if (u >= 0x20 && u < 0x7F) {
        out += char(u);
    } else if (u >= 0x80 || u == 0) {
        // The number is signed 16-bit, so U+F0B7 is written as -3913, and each half of a surrogate
        // pair gets its own word. The space ends the number; otherwise a digit in the following
        // text would be read as part of it.
        out += "\\u" + QByteArray::number(int(qint16(u))) + ' ';
        const uchar fallback = windows1252Byte(c);
        if (fallback >= 0x80)
            out += "\\'" + QByteArray::number(fallback, 16).rightJustified(2, '0');
        else
            out += '?';
    }
}

// Rounds to the nearest twentieth of a point: 36 gives 720, and 0.33 gives 7, which reads back as
// 0.35.
QByteArray twips(double points)
{
    return QByteArray::number(qlonglong(std::llround(points * 20)));
}

// Writes an attributed string as RTF. write() goes through the text by paragraph and then by
// attribute run, and the helpers add to the body while they gather the fonts and colours it uses.
// Format words are written only where a value changes, so the last values written are kept as
// members. These and the tables start fresh in the constructor, so an object is good for one
// write().
class Writer
{
public:
    Writer(const core::AttributedString &string, const RTFAttachmentNamer &namer)
        : _s(string), _namer(namer)
    {
    }

    QByteArray write()
    {
        const QString &text = _s.string();
        // Built apart from the output because the tables must stand before the text, yet are
        // complete only after all of it has been visited.
        QByteArray body;
        // The second condition gives empty text one pass, so it still gets a \pard; the empty
        // range then ends the loop. Otherwise p moves to the end of the paragraph, break included.
        for (qsizetype p = 0; p < text.size() || p == 0;) {
            // The style is taken from the paragraph's first character and written once for the
            // whole paragraph.
            const core::Range paragraph = paragraphRangeForRange(text, core::Range(p, 0));
            paragraphStart(body, p < text.size() ? core::cast<ParagraphStyle>(_s.attributeAtIndex(
                                                       ParagraphStyleAttributeName, p))
                                                 : nullptr);
            if (paragraph.isEmpty())
                break;
            _s.enumerateAttributesInRange(
                paragraph,
                [&](const core::Ref<core::Dictionary> &attributes, core::Range run, bool *) {
                    characterFormat(body, attributes);
                    for (qsizetype i = run.location; i < run.max(); ++i)
                        character(body, text, i, attributes);
                });
            p = paragraph.max();
        }
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        // The names are visited in the order of their indices. A semicolon ends an entry in the
        // table, so one within a name is dropped.
        for (const QString &name : _fontNames) {
            out += "\\f" + QByteArray::number(_fonts[name]) + "\\fnil\\fcharset0 ";
            for (QChar c : name)
                if (c != u';')
                    escaped(out, c);
            out += ';';
        }
        // The semicolon right after the word makes an empty entry 0, the default colour. Stored
        // colours therefore count from 1, as colourIndex() returns them.
        out += "}\n{\\colortbl;";
        for (const core::Ref<Color> &c : _colors) {
            // Components from 0 to 1 become whole numbers from 0 to 255: 0.5 gives 128. Alpha has
            // no place in the table and is not written.
            auto component = [](double v) { return QByteArray::number(std::lround(v * 255)); };
            out += "\\red" + component(c->redComponent()) + "\\green" +
                   component(c->greenComponent()) + "\\blue" + component(c->blueComponent()) + ';';
        }
        out += "}\n" + body + "}";
        return out;
    }

private:
    // Returns the number of a font name and adds unknown names at the end. The size is read before
    // the insertion, so the first font gets 0, the one \deff0 names.
    int fontIndex(const QString &name)
    {
        auto it = _fonts.find(name);
        if (it != _fonts.end())
            return it->second;
        const int index = int(_fonts.size());
        _fonts[name] = index;
        _fontNames.push_back(name);
        return index;
    }

    // Null gives 0, the default entry. Others are compared by value, so equal colours held in
    // separate objects share one entry.
    int colourIndex(const core::Ref<Color> &colour)
    {
        if (!colour)
            return 0;
        for (size_t i = 0; i < _colors.size(); ++i)
            if (_colors[i]->isEqual(colour.get()))
                return int(i) + 1;
        _colors.push_back(colour);
        return int(_colors.size());
    }

    // Begins with \pard, which resets all paragraph settings, so only values that differ from the
    // defaults need a word. Character formatting survives \pard, which is why characterFormat()
    // can carry its values across paragraphs.
    void paragraphStart(QByteArray &out, const core::Ref<ParagraphStyle> &style)
    {
        out += "\\pard";
        if (style) {
            for (const TextTab &tab : style->tabStops()) {
                // The type has to come before its \tx. A left tab needs no word, because the type
                // falls back to left after every tab.
                switch (tab.type) {
                case TextTabType::LeftTab:
                    break;
                case TextTabType::RightTab:
                    out += "\\tqr";
                    break;
                case TextTabType::CenterTab:
                    out += "\\tqc";
                    break;
                case TextTabType::DecimalTab:
                    out += "\\tqdec";
                    break;
                }
                out += "\\tx" + twips(tab.location);
            }
            switch (style->alignment()) {
            case TextAlignment::Left:
                out += "\\ql";
                break;
            case TextAlignment::Right:
                out += "\\qr";
                break;
            case TextAlignment::Center:
                out += "\\qc";
                break;
            case TextAlignment::Justified:
                out += "\\qj";
                break;
            case TextAlignment::Natural:
                break;
            }
            if (style->headIndent() != 0)
                out += "\\li" + twips(style->headIndent());
            // Written as the difference from the head indent, since RTF counts it from there: a
            // head indent of 36 and a first line at 18 give \li720\fi-360.
            if (style->firstLineHeadIndent() != style->headIndent())
                out += "\\fi" + twips(style->firstLineHeadIndent() - style->headIndent());
            // Only a negative tail indent is a distance from the trailing edge, which is what \ri
            // means. Zero and positive values are left out.
            if (style->tailIndent() < 0)
                out += "\\ri" + twips(-style->tailIndent());
            if (style->paragraphSpacing() > 0)
                out += "\\sa" + twips(style->paragraphSpacing());
            if (style->lineSpacing() > 0)
                out += "\\slleading" + twips(style->lineSpacing());
        }
        // Ends the last control word. The space is not text, and without it the first letters of
        // the paragraph could join the word.
        out += ' ';
    }

    // Writes the words that take the formatting from the previous run to this one. A run like its
    // predecessor adds nothing, and the remembered values are updated in either case.
    void characterFormat(QByteArray &out, const core::Ref<core::Dictionary> &attributes)
    {
        core::Ref<Font> font = core::cast<Font>(attributes->objectForKey(FontAttributeName));
        // Text without a font attribute is written with the user font, so the file names a font
        // for every run.
        if (!font)
            font = Font::userFontOfSize(0);
        const QString name = font ? font->fontName() : QStringLiteral("Helvetica");
        const int f = fontIndex(name);
        // RTF counts half points, so 12.5 points become \fs25 and finer steps are rounded.
        const int size = int(std::lround((font ? font->pointSize() : 12.0) * 2));
        const bool bold = font && font->weight() >= 600;
        const bool italic = font && font->isItalic();
        const int fg =
            colourIndex(core::cast<Color>(attributes->objectForKey(ForegroundColorAttributeName)));
        const int bg =
            colourIndex(core::cast<Color>(attributes->objectForKey(BackgroundColorAttributeName)));
        QByteArray words;
        if (f != _font)
            words += "\\f" + QByteArray::number(f);
        if (size != _size)
            words += "\\fs" + QByteArray::number(size);
        if (bold != _bold)
            words += bold ? "\\b" : "\\b0";
        if (italic != _italic)
            words += italic ? "\\i" : "\\i0";
        if (fg != _fg)
            words += "\\cf" + QByteArray::number(fg);
        if (bg != _bg)
            words += "\\cb" + QByteArray::number(bg);
        _font = f, _size = size, _bold = bold, _italic = italic, _fg = fg, _bg = bg;
        if (!words.isEmpty())
            out += words + ' ';
    }

    void character(QByteArray &out, const QString &text, qsizetype i,
                   const core::Ref<core::Dictionary> &attributes)
    {
        const QChar c = text[i];
        // Looks ahead in the whole text and not just in the run, so a CR LF pair with different
        // attributes on its two halves still gives one \par.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            return; // the pair is one break
        // All paragraph breaks become \par and are read back as a line feed, so the kind of break
        // is not preserved. The raw line feed after the word only ends it and wraps the source.
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
            out += "\\par\n";
        } else if (c == QChar::LineSeparator) {
            out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == AttachmentCharacter) {
            const auto attachment =
                core::cast<TextAttachment>(attributes->objectForKey(AttachmentAttributeName));
            if (!attachment)
                return;
            const QString name = _namer ? _namer(*attachment) : QString();
            if (name.isEmpty())
                return; // attachments are left out of plain RTF
            const core::Size size = attachment->attachmentCell()
                                        ? attachment->attachmentCell()->cellSize()
                                        : core::Size();
            // The outer group holds the graphic's own group and the \'ac placeholder after it,
            // which the reader drops once it has seen the graphic. The name ends at the first
            // control word, and the size is given in twips.
            out += "{{\\NeXTGraphic ";
            for (QChar n : name)
                escaped(out, n);
            // Other control characters, such as a form feed, have no counterpart here and are
            // dropped.
            out += " \\width" + twips(size.width) + " \\height" + twips(size.height) + "\n}\\'ac}";
        } else if (c.unicode() >= 0x20) {
            escaped(out, c);
        }
    }

    const core::AttributedString &_s;
    const RTFAttachmentNamer &_namer;
    std::map<QString, int> _fonts;
    // Repeats the keys of _fonts in order of their index, since the map itself is sorted by name.
    std::vector<QString> _fontNames;
    std::vector<core::Ref<Color>> _colors;
    // -1 can be no real font or size, so the first run always writes both. Colours start at 0 and
    // bold and italic at false, the values a reader starts with, so plain text needs no words for
    // them.
    int _font = -1, _size = -1, _fg = 0, _bg = 0;
    bool _bold = false, _italic = false;
};

} // namespace

QByteArray writeRTF(const core::AttributedString &string, const RTFAttachmentNamer &attachments)
{
    return Writer(string, attachments).write();
}

// Builds a folder of TXT.rtf and one file per attachment. Writing the text calls the namer below,
// which fills the folder along the way, so the attachments are in place before TXT.rtf is added.
core::Ref<FileWrapper> writeRTFD(const core::AttributedString &string)
{
    core::Ref<FileWrapper> folder = FileWrapper::initDirectoryWithFileWrappers(nullptr);
    std::map<const TextAttachment *, QString> names;
    const QByteArray rtf = writeRTF(string, [&](const TextAttachment &attachment) -> QString {
        // An attachment object used several times in the text gets one file and one name. Keys are
        // addresses, which hold because the string keeps its attachments alive during the call.
        if (auto it = names.find(&attachment); it != names.end())
            return it->second;
        const core::Ref<FileWrapper> &own = attachment.fileWrapper();
        // An empty name tells the writer to leave the graphic out. The rest of the text is still
        // written.
        if (!own)
            return {};
        // A copy: adding to the folder may rename it.
        core::Ref<FileWrapper> copy =
            FileWrapper::initWithSerializedRepresentation(own->serializedRepresentation());
        if (!copy)
            return {};
        QString name =
            own->preferredFilename().isEmpty() ? own->filename() : own->preferredFilename();
        // TXT.rtf is kept free for the text itself, and a name that is not valid as a file name is
        // replaced as well.
        if (!FileWrapper::isValidFilename(name) || name == QStringLiteral("TXT.rtf"))
            name = QStringLiteral("Attachment");
        copy->setPreferredFilename(name);
        // The folder returns the name it really used, which differs from the preferred one when
        // two attachments ask for the same. The RTF must carry that returned name for the reader
        // to find the file.
        return names[&attachment] = folder->addFileWrapper(copy);
    });
    folder->addRegularFileWithContentsPreferredFilename(core::Data::with(rtf),
                                                        QStringLiteral("TXT.rtf"));
    return folder;
}

namespace {

// Turns a result into the form the platform calls use: null on failure, with the error text
// dropped. Document attributes are not read from the file, so the caller's pointer is set to null
// in either case.
core::Ref<core::AttributedString> orNil(core::Result<core::Ref<core::AttributedString>> &&result,
                                        core::Ref<core::Dictionary> *documentAttributes)
{
    if (documentAttributes)
        *documentAttributes = nullptr;
    return result.ok() ? std::move(result).value() : nullptr;
}

} // namespace

// The range is cut out first and written as a document of its own, so its tables name only the
// fonts and colours used inside it. No namer is passed, and attachments are left out.
core::Ref<core::Data> RTFFromRangeDocumentAttributes(const core::AttributedString &string,
                                                     core::Range range,
                                                     const core::Ref<core::Dictionary> &)
{
    return core::Data::with(writeRTF(*string.attributedSubstringFromRange(range)));
}

core::Ref<FileWrapper>
RTFDFileWrapperFromRangeDocumentAttributes(const core::AttributedString &string, core::Range range,
                                           const core::Ref<core::Dictionary> &)
{
    return writeRTFD(*string.attributedSubstringFromRange(range));
}

// The same folder as the file wrapper variant, flattened into one block of data that
// initWithRTFDDocumentAttributes() can unpack.
core::Ref<core::Data> RTFDFromRangeDocumentAttributes(const core::AttributedString &string,
                                                      core::Range range,
                                                      const core::Ref<core::Dictionary> &)
{
    return writeRTFD(*string.attributedSubstringFromRange(range))->serializedRepresentation();
}

// Reads without a resolver, so graphics in the data and their placeholders are dropped.
core::Ref<core::AttributedString>
initWithRTFDocumentAttributes(const core::Ref<core::Data> &data,
                              core::Ref<core::Dictionary> *documentAttributes)
{
    if (!data)
        return orNil(core::Error{QStringLiteral("No data")}, documentAttributes);
    return orNil(readRTF(data->bytes()), documentAttributes);
}

core::Ref<core::AttributedString>
initWithRTFDFileWrapperDocumentAttributes(const core::Ref<FileWrapper> &wrapper,
                                          core::Ref<core::Dictionary> *documentAttributes)
{
    if (!wrapper)
        return orNil(core::Error{QStringLiteral("No file wrapper")}, documentAttributes);
    return orNil(readRTFD(*wrapper), documentAttributes);
}

// Unpacks the serialized folder first and then goes the way of a file wrapper. Both steps can
// fail, and either failure gives null.
core::Ref<core::AttributedString>
initWithRTFDDocumentAttributes(const core::Ref<core::Data> &data,
                               core::Ref<core::Dictionary> *documentAttributes)
{
    if (!data)
        return orNil(core::Error{QStringLiteral("No data")}, documentAttributes);
    auto wrapper = FileWrapper::readSerializedRepresentation(data->bytes());
    if (!wrapper.ok())
        return orNil(core::Error{wrapper.error()}, documentAttributes);
    return initWithRTFDFileWrapperDocumentAttributes(wrapper.value(), documentAttributes);
}

// Chooses the reader by what the path holds and ignores the file extension: a folder is read as
// RTFD, a file starting with "{\rtf" as RTF, and any other file as UTF-8 text without attributes.
core::Ref<core::AttributedString>
initWithPathDocumentAttributes(const QString &path, core::Ref<core::Dictionary> *documentAttributes)
{
    constexpr qint64 MaxFile = 64 * 1024 * 1024;
    // Cleared here because the early returns and the plain text case below do not pass through
    // orNil().
    if (documentAttributes)
        *documentAttributes = nullptr;
    const QFileInfo info(path);
    if (info.isDir())
        return initWithRTFDFileWrapperDocumentAttributes(FileWrapper::initWithPath(path),
                                                         documentAttributes);
    QFile file(path);
    if (info.size() > MaxFile || !file.open(QIODevice::ReadOnly))
        return nullptr;
    // Asks for one byte more than allowed, since the size reported earlier need not match what is
    // read. If that extra byte arrives, the file is refused and not cut short.
    const QByteArray bytes = file.read(MaxFile + 1);
    if (bytes.size() > MaxFile)
        return nullptr;
    if (bytes.startsWith("{\\rtf"))
        return orNil(readRTF(bytes), documentAttributes);
    return core::AttributedString::with(QString::fromUtf8(bytes));
}

} // namespace ui
