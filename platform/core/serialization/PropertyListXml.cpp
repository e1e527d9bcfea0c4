/*
 * Turns the text of an XML property list into value objects by pulling tokens from a
 * QXmlStreamReader and descending recursively. The reader moves on with two helpers: nextStart
 * steps to the next child element, and text swallows a leaf element up to its end tag. Each value
 * is entered with the stream on its start tag and left with the stream on the matching end tag,
 * which is what lets containers loop over their children. A fault is thrown as an XmlFailure from
 * any depth and turned into an error Result in read, where the stream still knows its position.
 */
#include "PropertyListXml_p.h"

#include "platform/core/values/Array.h"
#include "platform/core/values/Data.h"
#include "platform/core/values/Date.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/values/Number.h"
#include "platform/core/values/String.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <charconv>
#include <vector>

namespace core::plist {

namespace {

// Unwinds the recursion to read(), which adds the position, so throwers supply the bare message.
struct XmlFailure
{
    QString what;
};

class XmlReader
{
public:
    // The view is copied into a QString, so the stream does not depend on the caller's buffer
    // while tokens are pulled.
    XmlReader(QStringView text, PlistMutability m)
        : _xml(text.toString()), _mutable(m == PlistMutability::MutableContainers)
    {
    }

    // Serves one document per reader, because the stream cannot be rewound.
    Result<Id> read()
    {
        try {
            if (!nextStart())
                fail(QStringLiteral("no property list in the text"));
            Id value;
            // The plist wrapper is optional: a value element may itself be the root.
            if (_xml.name() == u"plist") {
                if (!nextStart())
                    fail(QStringLiteral("a plist element without a value"));
                value = readValue(0);
                // With a wrapper, this call has to consume </plist>. The check below then looks
                // past the wrapper for the end of the document.
                if (nextStart())
                    fail(QStringLiteral("more than one value in the plist element"));
            } else {
                value = readValue(0);
            }
            if (nextStart())
                fail(QStringLiteral("unexpected element after the property list"));
            if (_xml.hasError())
                fail(_xml.errorString());
            return value;
        } catch (const XmlFailure &f) {
            // Qt counts lines from 1 but columns from 0, hence the added one. The position is
            // where the stream stood when the fault was noticed, which can be after the faulty
            // text. The call is qualified because the member fail hides core::fail.
            return core::fail(QStringLiteral("line %1, column %2 (offset %3): %4")
                                  .arg(_xml.lineNumber())
                                  .arg(_xml.columnNumber() + 1)
                                  .arg(_xml.characterOffset())
                                  .arg(f.what));
        }
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        // A syntax error in the stream takes precedence over the caller's message, since something
        // "missing" is then just a consequence of it.
        throw XmlFailure{_xml.hasError() ? _xml.errorString() : what};
    }

    // Moves to the next start element inside the current one; false at its end (or the
    // document's). Text between elements must be blank.
    bool nextStart()
    {
        for (;;) {
            switch (_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::EndDocument:
                return false;
            case QXmlStreamReader::Characters:
                // Line breaks and indentation between tags arrive as Characters tokens too, so
                // blank ones are skipped and others refused.
                if (!_xml.isWhitespace())
                    fail(QStringLiteral("text outside of a value"));
                break;
            case QXmlStreamReader::Invalid:
                fail(_xml.errorString());
            default:
                break; // declarations, comments, processing instructions
            }
        }
    }

    QString text()
    {
        // Leaves the stream on the element's end tag. A child element, as in
        // <string>a<b/></string>, sets the stream's error instead of being skipped, so the error
        // has to be checked before the text is used.
        const QString t = _xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (_xml.hasError())
            fail(_xml.errorString());
        return t;
    }

    // Expects the stream on the value's start tag. The depth passed in is the number of containers
    // already around the value, and it grows for dict and array alone.
    Id readValue(int depth)
    {
        const QStringView name = _xml.name();
        if (name == u"dict")
            return readDictionary(depth + 1);
        if (name == u"array")
            return readArray(depth + 1);
        if (name == u"string")
            return Id(new String(text()));
        if (name == u"data")
            return readData();
        if (name == u"date")
            return readDate();
        if (name == u"integer")
            return readInteger();
        if (name == u"real")
            return readReal();
        if (name == u"true" || name == u"false") {
            // Decided before text() is called: name is a view into the stream's current token and
            // must not be used once the stream has moved on.
            const bool yes = name == u"true";
            // Even for <true/> the text has to be read, because that moves the stream to the end
            // tag.
            if (!text().trimmed().isEmpty())
                fail(QStringLiteral("text inside a boolean"));
            return boolean(yes);
        }
        fail(QStringLiteral("unknown element <%1>").arg(name));
    }

    void checkDepth(int depth) const
    {
        // The outermost container has depth 1, so 512 nested containers pass and the 513th is
        // refused before its children are read. This bounds the recursion.
        if (depth > MaxPropertyListDepth)
            fail(QStringLiteral("containers nested deeper than %1 levels")
                     .arg(MaxPropertyListDepth));
    }

    Id readDictionary(int depth)
    {
        checkDepth(depth);
        // Parallel lists: values[i] belongs to keys[i]. Both grow once per round, and a key
        // without a value fails before the lists can differ in length.
        std::vector<Id> keys, values;
        while (nextStart()) {
            if (_xml.name() != u"key")
                fail(QStringLiteral("expected <key> in a dictionary"));
            // Reading the text ends on </key>, so the next start tag found is that of the value.
            keys.push_back(Id(new String(text())));
            if (!nextStart())
                fail(QStringLiteral("a dictionary key without a value"));
            values.push_back(readValue(depth));
        }
        if (_mutable) {
            Ref<MutableDictionary> m(new MutableDictionary());
            // Entries are set in document order.
            for (size_t i = 0; i < keys.size(); ++i)
                m->setObjectForKey(values[i], keys[i]);
            return m;
        }
        return Dictionary::withObjectsForKeys(values, keys);
    }

    Id readArray(int depth)
    {
        checkDepth(depth);
        std::vector<Id> items;
        while (nextStart())
            items.push_back(readValue(depth));
        if (_mutable)
            return Id(new MutableArray(std::move(items)));
        return Id(new Array(std::move(items)));
    }

    Id readData()
    {
        QByteArray base64 = text().toLatin1();
        // Base64 is usually wrapped and indented in XML, and the strict decoding below would stop
        // at those blanks.
        base64.removeIf([](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
        auto decoded =
            QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(QStringLiteral("invalid base64 in <data>"));
        if (_mutable)
            return Id(new MutableData(std::move(*decoded)));
        return Id(new Data(std::move(*decoded)));
    }

    Id readDate()
    {
        const QDateTime when = QDateTime::fromString(text().trimmed(), Qt::ISODate);
        if (!when.isValid())
            fail(QStringLiteral("invalid date"));
        // Qt answers milliseconds and Date takes seconds: 1500 becomes 1.5.
        return Date::dateWithTimeIntervalSince1970(double(when.toMSecsSinceEpoch()) / 1000.0);
    }

    Id readInteger()
    {
        QByteArray digits = text().trimmed().toLatin1();
        // std::from_chars accepts a leading minus but no plus, so "+42" has to lose its sign
        // first.
        if (digits.startsWith('+'))
            digits.remove(0, 1);
        long long v = 0;
        const auto [end, error] =
            std::from_chars(digits.constData(), digits.constData() + digits.size(), v);
        // Parsing must use up all digits: "12x" stops at the x and fails, as does a number beyond
        // the range of long long, which sets the error code.
        if (digits.isEmpty() || error != std::errc() || end != digits.constData() + digits.size())
            fail(QStringLiteral("invalid <integer>"));
        return num(v);
    }

    Id readReal()
    {
        QByteArray digits = text().trimmed().toLatin1();
        if (digits.startsWith('+'))
            digits.remove(0, 1);
        double v = 0;
        // Parses independently of the locale, so the decimal separator is a point, and exponents
        // are accepted: "1e3" gives 1000.
        const auto [end, error] =
            std::from_chars(digits.constData(), digits.constData() + digits.size(), v);
        if (digits.isEmpty() || error != std::errc() || end != digits.constData() + digits.size())
            fail(QStringLiteral("invalid <real>"));
        return num(v);
    }

    QXmlStreamReader _xml;
    bool _mutable;
};

} // namespace

// Compares raw bytes without parsing, so a match does not mean that the document is well formed.
bool looksLikeXml(QByteArrayView text)
{
    qsizetype i = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    const QByteArrayView rest = text.sliced(i);
    // A lone "<" would not be enough, because data in the text form opens with it as well, as in
    // <0a1b2c3d>. A root such as <dict> is therefore recognised here just when a declaration or
    // document type precedes it.
    return rest.startsWith("<?xml") || rest.startsWith("<!DOCTYPE") || rest.startsWith("<plist");
}

Result<Id> readXmlPropertyList(QStringView text, PlistMutability mutability)
{
    return XmlReader(text, mutability).read();
}

} // namespace core::plist
