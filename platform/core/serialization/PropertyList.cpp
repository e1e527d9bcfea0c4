/*
 * Reads property lists and string tables into objects, and writes them back as text. Input with a
 * UTF-16 byte-order mark is first converted to UTF-8; a property list then goes either to the XML
 * reader or to TextReader, while string tables go to TextReader alone. TextReader reports an error
 * by throwing a byte offset, which parseText turns into a line and column message. The public
 * readers come in pairs: one returns errors in a Result, the other gives null for bad encoding and
 * raises for bad syntax. Writing runs through TextWriter, which recurses over the containers and
 * shares the reader's depth limit.
 */
#include "PropertyList.h"

#include "platform/core/values/Array.h"
#include "platform/core/runtime/Class.h"
#include "platform/core/values/Data.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/values/Encoding.h"
#include "platform/core/runtime/Exception.h"
#include "PropertyListText.h"
#include "PropertyListXml_p.h"
#include "platform/core/values/String.h"

#include <QStringDecoder>

#include <cstring>
#include <vector>

namespace core {

namespace {

using plist::Tables;

inline bool isBare(char c)
{
    return plist::isBareByte(c);
}

// Appends to a QByteArray for the shared writers of strings and data.
struct ByteArrayOut
{
    QByteArray &bytes;
    // Grows the array by n bytes and returns the start of the new part for the caller to fill. The
    // pointer holds only until the next claim, since resizing may move the buffer.
    char *claim(qsizetype n)
    {
        const qsizetype at = bytes.size();
        bytes.resize(at + n);
        return bytes.data() + at;
    }
};

// ---------------------------------------------------------------------------------
// Text reader

struct ParseFailure
{
    // Counted in bytes from the start of the UTF-8 text, so for UTF-16 input it refers to the
    // converted form.
    qsizetype offset;
    QString what;
};

// A recursive-descent reader that moves _p through the text. It views the text without owning it
// and needs valid UTF-8, which parseText checks first. Each read function starts at the first byte
// of its item and leaves _p just behind the last one.
class TextReader
{
public:
    TextReader(QByteArrayView text, PlistMutability m)
        : _begin(text.data()), _p(text.data()), _end(text.data() + text.size()),
          _mutable(m == PlistMutability::MutableContainers)
    {
        // Only _p skips the byte-order mark. _begin stays, so error offsets still count its three
        // bytes.
        if (_end - _p >= 3 && std::memcmp(_p, "\xEF\xBB\xBF", 3) == 0)
            _p += 3;
    }

    // Accepts exactly one value; apart from space and comments, nothing may follow it.
    Id readRoot()
    {
        skipSpace();
        if (_p >= _end)
            failHere(QStringLiteral("no property list in the text"));
        Id v = readValue(0);
        skipSpace();
        if (_p < _end)
            failHere(QStringLiteral("unexpected text after the property list"));
        return v;
    }

    // Reads entries as in a dictionary but without the braces, up to the end of the text. Empty
    // text gives an empty dictionary.
    Ref<Dictionary> readStringsTable()
    {
        size_t base = _keys.size();
        for (;;) {
            skipSpace();
            if (_p >= _end)
                break;
            char c = *_p;
            if (c != '"' && c != '\'' && !isBare(c))
                failHere(QStringLiteral("expected a string as key"));
            Id key = readString();
            skipSpace();
            Id value;
            if (_p < _end && *_p == '=') {
                ++_p;
                value = readValue(0);
                skipSpace();
            } else {
                // A key without '=' is its own value, and both places share one object.
                value = key;
            }
            _keys.push_back(std::move(key));
            _values.push_back(std::move(value));
            if (_p < _end && *_p == ';') {
                ++_p;
                continue;
            }
            // The last entry may leave out its semicolon.
            if (_p >= _end)
                break;
            failHere(QStringLiteral("expected ';' after an entry"));
        }
        return makeDictionary(base);
    }

    [[noreturn]] void fail(const char *at, const QString &what) const
    {
        throw ParseFailure{at - _begin, what};
    }
    [[noreturn]] void failHere(const QString &what) const { fail(_p, what); }

private:
    // Skips any mix of space and comments. A slash that starts no comment is left in place for the
    // caller to judge.
    void skipSpace()
    {
        for (;;) {
            while (_p < _end && Tables.space[static_cast<unsigned char>(*_p)])
                ++_p;
            if (_end - _p >= 2 && _p[0] == '/') {
                if (_p[1] == '/') {
                    _p += 2;
                    while (_p < _end && *_p != '\n' && *_p != '\r')
                        ++_p;
                    continue;
                }
                if (_p[1] == '*') {
                    // Kept so that an unterminated comment is reported where it opens, not at the
                    // end of the text.
                    const char *start = _p;
                    _p += 2;
                    for (;;) {
                        const void *star = std::memchr(_p, '*', size_t(_end - _p));
                        if (!star)
                            fail(start, QStringLiteral("unterminated comment"));
                        _p = static_cast<const char *>(star) + 1;
                        if (_p < _end && *_p == '/') {
                            ++_p;
                            break;
                        }
                    }
                    continue;
                }
            }
            return;
        }
    }

    // depth is the number of containers already open around the value. A container is entered with
    // one more, so the outermost has depth 1.
    Id readValue(int depth)
    {
        skipSpace();
        if (_p >= _end)
            failHere(QStringLiteral("unexpected end of the text"));
        switch (*_p) {
        case '{':
            return readDictionary(depth + 1);
        case '(':
            return readArray(depth + 1);
        case '<':
            return readData();
        case '"':
        case '\'':
            return readQuoted();
        default:
            if (isBare(*_p))
                return readBare();
            failHere(QStringLiteral("unexpected character"));
        }
    }

    // The caller must have seen a quote or a bare character at _p. On anything else readBare would
    // return an empty string without advancing.
    Id readString() { return (*_p == '"' || *_p == '\'') ? readQuoted() : readBare(); }

    // Bounds the recursion between readValue and the container readers, so deep input ends in an
    // error instead of exhausting the stack.
    void checkDepth(int depth)
    {
        if (depth > MaxPropertyListDepth)
            failHere(QStringLiteral("containers nested deeper than %1 levels")
                         .arg(MaxPropertyListDepth));
    }

    // Builds a dictionary from the entries above base and then drops them from the scratch stacks.
    // If an outer dictionary has two entries pending and an inner one read three, base is 2 and n
    // is 3; afterwards the stacks are back at two entries.
    Ref<Dictionary> makeDictionary(size_t base)
    {
        size_t n = _keys.size() - base;
        // These spans point into the stacks, so nothing may be pushed or trimmed until the
        // dictionary is built.
        std::span<const Id> keys(_keys.data() + base, n), values(_values.data() + base, n);
        Ref<Dictionary> d;
        if (_mutable) {
            Ref<MutableDictionary> m(new MutableDictionary());
            m->reserve(n);
            for (size_t i = 0; i < n; ++i)
                m->setObjectForKey(values[i], keys[i]);
            d = m;
        } else {
            d = Dictionary::withObjectsForKeys(values, keys);
        }
        _keys.resize(base);
        _values.resize(base);
        return d;
    }

    Id readDictionary(int depth)
    {
        checkDepth(depth);
        // Remembers the opening brace, so that a missing end is reported there.
        const char *open = _p++;
        size_t base = _keys.size();
        for (;;) {
            skipSpace();
            if (_p >= _end)
                fail(open, QStringLiteral("dictionary without closing '}'"));
            char c = *_p;
            if (c == '}') {
                ++_p;
                break;
            }
            if (c != '"' && c != '\'' && !isBare(c))
                failHere(QStringLiteral("expected a string as dictionary key"));
            Id key = readString();
            skipSpace();
            if (_p >= _end || *_p != '=')
                failHere(QStringLiteral("expected '=' after a dictionary key"));
            ++_p;
            Id value = readValue(depth);
            // The key waits in a local until its value is read. A nested dictionary takes its base
            // from _keys and applies it to _values too, so pushing the key early would leave the
            // two stacks out of step.
            _keys.push_back(std::move(key));
            _values.push_back(std::move(value));
            skipSpace();
            if (_p < _end && *_p == ';') {
                ++_p;
                continue;
            }
            // The semicolon before the closing brace is optional: "{a = 1; b = 2}" is accepted.
            if (_p < _end && *_p == '}') {
                ++_p;
                break;
            }
            if (_p >= _end)
                fail(open, QStringLiteral("dictionary without closing '}'"));
            failHere(QStringLiteral("expected ';' or '}' after a dictionary entry"));
        }
        return makeDictionary(base);
    }

    Id readArray(int depth)
    {
        checkDepth(depth);
        const char *open = _p++;
        size_t base = _items.size();
        skipSpace();
        if (_p < _end && *_p == ')') {
            ++_p;
        } else {
            for (;;) {
                // The value is complete before it is pushed, and nested arrays have removed their
                // own items by then. Everything above base thus belongs to this array.
                _items.push_back(readValue(depth));
                skipSpace();
                if (_p < _end && *_p == ',') {
                    ++_p;
                    // One trailing comma is allowed: "(a, b,)" has two items.
                    skipSpace();
                    if (_p < _end && *_p == ')') {
                        ++_p;
                        break;
                    }
                    continue;
                }
                if (_p < _end && *_p == ')') {
                    ++_p;
                    break;
                }
                if (_p >= _end)
                    fail(open, QStringLiteral("array without closing ')'"));
                failHere(QStringLiteral("expected ',' or ')' in an array"));
            }
        }
        // Moves the items out, then trims the emptied slots, leaving the items of outer arrays
        // untouched.
        std::vector<Id> v(std::make_move_iterator(_items.begin() + qsizetype(base)),
                          std::make_move_iterator(_items.end()));
        _items.resize(base);
        if (_mutable)
            return Id(new MutableArray(std::move(v)));
        return Id(new Array(std::move(v)));
    }

    Id readData()
    {
        const char *open = _p++;
        // Data has no quoting or comments, so the first '>' always ends it.
        const void *close = std::memchr(_p, '>', size_t(_end - _p));
        if (!close)
            fail(open, QStringLiteral("data without closing '>'"));
        const char *stop = static_cast<const char *>(close);
        // Half the enclosed length is an upper bound, since spaces only lower the count. "<0f bd
        // 77>" encloses 8 characters and reserves 4 bytes, and the truncation below leaves 3.
        QByteArray bytes((stop - _p) / 2, Qt::Uninitialized);
        char *d = bytes.data();
        // The first digit of an unfinished byte, or -1 when none is pending. It survives spaces,
        // so a byte's two digits may be apart.
        int high = -1;
        for (; _p < stop; ++_p) {
            auto c = static_cast<unsigned char>(*_p);
            int h = Tables.hex[c];
            if (h < 0) {
                if (Tables.space[c])
                    continue;
                failHere(QStringLiteral("invalid character in data"));
            }
            if (high < 0) {
                high = h;
            } else {
                *d++ = char(high << 4 | h);
                high = -1;
            }
        }
        if (high >= 0)
            failHere(QStringLiteral("odd number of hex digits in data"));
        bytes.truncate(d - bytes.constData());
        ++_p;
        if (_mutable)
            return Id(new MutableData(std::move(bytes)));
        return Id(new Data(std::move(bytes)));
    }

    // Bare words become Strings even when they look like numbers: 42 is read as the text "42".
    Id readBare()
    {
        const char *start = _p;
        while (_p < _end && isBare(*_p))
            ++_p;
        return Id(new String(QString::fromLatin1(start, _p - start)));
    }

    // Strings without a backslash are converted in one step; the first backslash switches to a
    // slower pass that decodes piece by piece.
    Id readQuoted()
    {
        const char *open = _p;
        const char quote = *_p++;
        const char *start = _p;
        // Collects the bits of all bytes passed. A result below 0x80 proves the text is ASCII,
        // where the cheaper Latin-1 conversion gives the same string.
        unsigned char high = 0;
        while (_p < _end && *_p != quote && *_p != '\\') {
            high |= static_cast<unsigned char>(*_p);
            ++_p;
        }
        if (_p >= _end)
            fail(open, QStringLiteral("unterminated string"));
        if (*_p == quote) {
            qsizetype n = _p - start;
            ++_p;
            if (high < 0x80)
                return Id(new String(QString::fromLatin1(start, n)));
            return Id(new String(QString::fromUtf8(start, n)));
        }
        // Escapes: find the end first, then decode into a buffer of the right size.
        const char *scan = _p;
        // Jumps over the byte behind each backslash, so an escaped quote does not end the string.
        // It also guarantees that readEscape finds a byte after every backslash.
        while (scan < _end && *scan != quote) {
            if (*scan == '\\' && scan + 1 < _end)
                ++scan;
            ++scan;
        }
        if (scan >= _end)
            fail(open, QStringLiteral("unterminated string"));
        // The byte count is enough room, because no sequence yields more UTF-16 units than it has
        // bytes: an escape of two bytes gives one unit, and a four-byte character gives two. The
        // text a\n written with an escape takes 3 bytes and fills 2 units.
        QString out(scan - start, Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(out.data());
        char16_t *const d0 = d;
        // Starts over at the opening quote, because the first loop only examined the plain part
        // and copied nothing.
        _p = start;
        while (_p < scan) {
            auto c = static_cast<unsigned char>(*_p);
            if (c < 0x80 && c != '\\') {
                *d++ = c;
                ++_p;
            } else if (c >= 0x80) {
                d = decodeUtf8Char(d);
            } else {
                d = readEscape(d);
            }
        }
        _p = scan + 1;
        out.truncate(d - d0);
        return Id(new String(std::move(out)));
    }

    // One UTF-8 character at _p (the text was checked to be valid UTF-8).
    char16_t *decodeUtf8Char(char16_t *d)
    {
        // The lead byte alone gives the length and the top bits. No bounds or continuation bytes
        // are checked here, which is why the text must be validated first.
        auto c = static_cast<unsigned char>(*_p);
        char32_t cp;
        int extra;
        if (c < 0xE0) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c < 0xF0) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            cp = c & 0x07;
            extra = 3;
        }
        // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
        // 0x20AC.
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(_p[k]) & 0x3F);
        _p += extra + 1;
        // Characters beyond 0xFFFF need two UTF-16 units: 0x1F600 becomes D83D DE00.
        if (cp >= 0x10000) {
            *d++ = QChar::highSurrogate(cp);
            *d++ = QChar::lowSurrogate(cp);
        } else {
            *d++ = char16_t(cp);
        }
        return d;
    }

    // Decodes the escape whose backslash is at _p, writes at d and returns the position behind the
    // output. _p ends behind the last byte used.
    char16_t *readEscape(char16_t *d)
    {
        const char *at = _p;
        ++_p; // the backslash
        auto c = static_cast<unsigned char>(*_p);
        // Zero can mean "no control character", since none of the letters below maps to zero.
        char16_t control = 0;
        // clang-format off
        switch (c) {
        case 'a': control = 0x07; break;
        case 'b': control = 0x08; break;
        case 'f': control = 0x0C; break;
        case 'n': control = 0x0A; break;
        case 'r': control = 0x0D; break;
        case 't': control = 0x09; break;
        case 'v': control = 0x0B; break;
        default: break;
        }
        // clang-format on
        if (control) {
            *d++ = control;
            ++_p;
            return d;
        }
        switch (c) {
        case 'U':
        case 'u': {
            ++_p;
            unsigned v = 0;
            int digits = 0;
            // Takes up to four hex digits and stops early at anything else, so \U41 followed by a
            // space gives 'A'. The result is one UTF-16 unit, so a character beyond 0xFFFF is
            // spelled as two escapes, one for each surrogate.
            while (digits < 4 && _p < _end && Tables.hex[static_cast<unsigned char>(*_p)] >= 0) {
                v = v * 16 + unsigned(Tables.hex[static_cast<unsigned char>(*_p)]);
                ++_p;
                ++digits;
            }
            if (digits == 0)
                fail(at, QStringLiteral("\\U without hex digits"));
            *d++ = char16_t(v);
            return d;
        }
        default:
            break;
        }
        // Up to three octal digits name a NEXTSTEP character, not a Unicode one: \101 is 65,
        // looked up in that encoding. Three digits can reach 511, hence the check against one
        // byte.
        if (c >= '0' && c <= '7') {
            unsigned v = 0;
            int digits = 0;
            while (digits < 3 && _p < _end && *_p >= '0' && *_p <= '7') {
                v = v * 8 + unsigned(*_p - '0');
                ++_p;
                ++digits;
            }
            if (v > 0xFF)
                fail(at, QStringLiteral("octal escape above \\377"));
            char16_t u = nextStepToUnicode(static_cast<unsigned char>(v));
            // A zero result marks an unassigned code, except for \0 itself, which really means
            // zero.
            if (u == 0 && v != 0)
                fail(at, QStringLiteral("octal escape of an unassigned NEXTSTEP character"));
            *d++ = u;
            return d;
        }
        // The escaped character may span several bytes and has to be decoded whole; copying its
        // lead byte alone would break it.
        if (c >= 0x80)
            return decodeUtf8Char(d);
        // \\ \" \' and any other character stand for themselves.
        *d++ = c;
        ++_p;
        return d;
    }

    const char *_begin;
    const char *_p;
    const char *_end;
    bool _mutable;
    // Scratch stacks shared by all containers being read, to spare an allocation each.
    std::vector<Id> _items;
    // _keys and _values grow and shrink together; the same index in both makes one entry.
    std::vector<Id> _keys;
    std::vector<Id> _values;
};

QString positionText(QByteArrayView text, qsizetype offset, const QString &what)
{
    if (offset > text.size())
        offset = text.size();
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // Columns count characters: every byte that does not continue a UTF-8 sequence.
    qsizetype column = 1;
    // Continuation bytes have the top bits 10, so a two-byte character such as C3 A9 advances the
    // column once.
    for (qsizetype i = lineStart; i < offset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            ++column;
    return QStringLiteral("line %1, column %2 (offset %3): %4")
        .arg(line)
        .arg(column)
        .arg(offset)
        .arg(what);
}

// Bad encoding is kept apart from bad syntax because the raising readers treat them differently:
// the first gives null, the second an exception.
enum class Outcome
{
    Ok,
    BadEncoding,
    BadSyntax
};

// UTF-16 with a byte-order mark, as property lists and string tables made elsewhere often
// are, is read as its UTF-8 form; false when it is not valid UTF-16.
bool fromUtf16(QByteArrayView &text, QByteArray &converted)
{
    // Text without a UTF-16 mark is left as it is and counts as success; its UTF-8 validity is
    // checked later.
    if (!text.startsWith("\xFF\xFE") && !text.startsWith("\xFE\xFF"))
        return true;
    QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(text);
    // An odd byte count means half a unit at the end, and the last test rejects unpaired
    // surrogates.
    if (decoder.hasError() || text.size() % 2 != 0 || !decoded.isValidUtf16())
        return false;
    converted = decoded.toUtf8();
    // text now views converted, so the caller must keep that array alive for as long as it uses
    // text.
    text = converted;
    return true;
}

// Validates the encoding before running body, since the reader decodes without checks. Only
// ParseFailure is turned into an outcome here; other exceptions pass through.
template <class F> Outcome parseText(QByteArrayView text, F &&body, QString *error)
{
    if (!isValidUtf8(text)) {
        *error = QStringLiteral("the text is not valid UTF-8");
        return Outcome::BadEncoding;
    }
    try {
        body();
        return Outcome::Ok;
    } catch (const ParseFailure &f) {
        *error = positionText(text, f.offset, f.what);
        return Outcome::BadSyntax;
    }
}

// ---------------------------------------------------------------------------------
// Text writer

class TextWriter
{
public:
    explicit TextWriter(PlistLayout layout) : _indented(layout == PlistLayout::Indented)
    {
        _out.reserve(256);
    }

    // Moves the finished buffer out, so it is the last call on a writer.
    QByteArray take() { return std::move(_out); }

    // depth counts the containers around o, as in the reader. A null object raises, since the text
    // form has no way to write nil.
    void write(const Object *o, int depth)
    {
        if (!o)
            Exception::raise(InvalidArgumentException, QStringLiteral("nil in a property list"));
        switch (kindOf(o)) {
        case Kind::String:
            writeString(static_cast<const String *>(o)->string());
            break;
        case Kind::Array:
            writeArray(*static_cast<const Array *>(o), depth + 1);
            break;
        case Kind::Dictionary:
            writeDictionary(*static_cast<const Dictionary *>(o), depth + 1);
            break;
        case Kind::Data:
            writeData(static_cast<const Data *>(o)->bytes());
            break;
        case Kind::Other:
            // Any other object is written as its description, so reading the text back gives a
            // String in its place.
            writeString(o->description());
            break;
        }
    }

    // By the class descriptors: a failed dynamic_cast costs a walk over type names.
    enum class Kind
    {
        String,
        Array,
        Dictionary,
        Data,
        Other
    };
    // Walks up from the object's class, so a subclass is written like the nearest of these four
    // ancestors. The descriptors are fetched once and kept in statics.
    static Kind kindOf(const Object *o)
    {
        static const Class *const string = String::staticClass();
        static const Class *const array = Array::staticClass();
        static const Class *const dictionary = Dictionary::staticClass();
        static const Class *const data = Data::staticClass();
        for (const Class *k = o->classObject(); k; k = k->superclass()) {
            if (k == string)
                return Kind::String;
            if (k == array)
                return Kind::Array;
            if (k == dictionary)
                return Kind::Dictionary;
            if (k == data)
                return Kind::Data;
        }
        return Kind::Other;
    }

    void writeString(QStringView s)
    {
        ByteArrayOut out{_out};
        plist::writeString(out, s);
    }

    void writeData(const QByteArray &bytes)
    {
        ByteArrayOut out{_out};
        plist::writeData(out, bytes);
    }

    // depth is the level of the items; the closing bracket goes one level further out. An empty
    // array stays on one line in both layouts.
    void writeArray(const Array &a, int depth)
    {
        checkDepth(depth);
        if (a.isEmpty()) {
            _out.append("()", 2);
            return;
        }
        _out.append('(');
        bool first = true;
        for (const Id &item : a) {
            if (!first)
                _out.append(',');
            first = false;
            if (_indented) {
                _out.append('\n');
                indent(depth);
            } else if (_out.back() == ',') {
                // In the compact layout only a comma is followed by a space, which gives "(a, b)"
                // with none inside the brackets.
                _out.append(' ');
            }
            write(item.get(), depth);
        }
        if (_indented) {
            _out.append('\n');
            indent(depth - 1);
        }
        _out.append(')');
    }

    // Every entry ends in a semicolon, the last one included. The compact layout gives "{ a = 1; b
    // = 2; }" for strings that need no quotes.
    void writeDictionary(const Dictionary &dict, int depth)
    {
        checkDepth(depth);
        if (dict.isEmpty()) {
            _out.append("{}", 2);
            return;
        }
        _out.append('{');
        for (const auto &e : dict) {
            if (_indented) {
                _out.append('\n');
                indent(depth);
            } else {
                _out.append(' ');
            }
            // A key that is not a String is written as the text describe gives for it.
            if (e.key && kindOf(e.key.get()) == Kind::String)
                writeString(static_cast<const String *>(e.key.get())->string());
            else
                writeString(describe(e.key));
            _out.append(" = ", 3);
            write(e.value.get(), depth);
            _out.append(';');
        }
        if (_indented) {
            _out.append('\n');
            indent(depth - 1);
        } else {
            _out.append(' ');
        }
        _out.append('}');
    }

private:
    static void checkDepth(int depth)
    {
        // Using the reader's limit means that nothing is written which the reader would refuse as
        // too deep. It also ends the recursion for a container that contains itself.
        if (depth > MaxPropertyListDepth)
            Exception::raise(InvalidArgumentException,
                             QStringLiteral("property list nested deeper than %1 levels")
                                 .arg(MaxPropertyListDepth));
    }
    void indent(int depth)
    {
        for (int i = 0; i < depth; ++i)
            _out.append("    ", 4);
    }

    bool _indented;
    QByteArray _out;
};

} // namespace

namespace {

// Either form of property list, in UTF-8 or in UTF-16 with a byte-order mark.
Outcome parseAnyForm(QByteArrayView text, PlistMutability mutability, Id *result, QString *error)
{
    // Owns the UTF-8 form that text views after a conversion, so it has to outlive the parsing
    // below.
    QByteArray converted;
    if (!fromUtf16(text, converted)) {
        *error = QStringLiteral("the text is not valid UTF-16");
        return Outcome::BadEncoding;
    }
    if (plist::looksLikeXml(text)) {
        // Checked before the conversion, because QString::fromUtf8 replaces invalid bytes silently
        // instead of failing.
        if (!isValidUtf8(text)) {
            *error = QStringLiteral("the text is not valid UTF-8");
            return Outcome::BadEncoding;
        }
        const auto xml = plist::readXmlPropertyList(QString::fromUtf8(text), mutability);
        if (!xml.ok()) {
            *error = xml.error();
            return Outcome::BadSyntax;
        }
        *result = xml.value();
        return Outcome::Ok;
    }
    return parseText(
        text, [&] { *result = TextReader(text, mutability).readRoot(); }, error);
}

} // namespace

Result<Id> readPropertyList(QByteArrayView text, PlistMutability mutability)
{
    Id result;
    QString error;
    if (parseAnyForm(text, mutability, &result, &error) != Outcome::Ok)
        return fail(error);
    return result;
}

// Bad encoding gives a null Id, so callers can tell it from bad syntax, which raises with the
// position in the message.
Id propertyListFromData(QByteArrayView text, PlistMutability mutability)
{
    Id result;
    QString error;
    switch (parseAnyForm(text, mutability, &result, &error)) {
    case Outcome::Ok:
        return result;
    case Outcome::BadEncoding:
        return {};
    case Outcome::BadSyntax:
        Exception::raise(ParseErrorException, error);
    }
    return {};
}

Result<Ref<Dictionary>> readStringsFile(QByteArrayView text, PlistMutability mutability)
{
    Ref<Dictionary> result;
    QString error;
    QByteArray converted;
    if (!fromUtf16(text, converted))
        return fail(QStringLiteral("the text is not valid UTF-16"));
    // String tables are read as plain text only; the XML form is not tried here.
    Outcome o = parseText(
        text, [&] { result = TextReader(text, mutability).readStringsTable(); }, &error);
    if (o != Outcome::Ok)
        return fail(error);
    return result;
}

// Fails in the same way as propertyListFromData: null for bad encoding, an exception for bad
// syntax.
Ref<Dictionary> stringsFileFromData(QByteArrayView text, PlistMutability mutability)
{
    Ref<Dictionary> result;
    QString error;
    QByteArray converted;
    if (!fromUtf16(text, converted))
        return {};
    switch (parseText(
        text, [&] { result = TextReader(text, mutability).readStringsTable(); }, &error)) {
    case Outcome::Ok:
        return result;
    case Outcome::BadEncoding:
        return {};
    case Outcome::BadSyntax:
        Exception::raise(ParseErrorException, error);
    }
    return {};
}

// The indented layout ends with a newline, like a text file; the compact one does not, so its
// result can be embedded in other text.
QByteArray writePropertyList(const Id &plist, PlistLayout layout)
{
    TextWriter w(layout);
    w.write(plist.get(), 0);
    QByteArray out = w.take();
    if (layout == PlistLayout::Indented)
        out.append('\n');
    return out;
}

QByteArray writeStringsFile(const Ref<Dictionary> &table)
{
    if (!table)
        Exception::raise(InvalidArgumentException, QStringLiteral("nil string table"));
    // Keys and values of a string table are always quoted; a bare string needs no escape.
    auto quoted = [](QByteArray b) {
        // Output that starts with a quote is already quoted, and data or containers must keep
        // their own delimiters, so only bare words get quotes added.
        if (!b.startsWith('"') && !b.startsWith('<') && !b.startsWith('(') && !b.startsWith('{'))
            b = '"' + b + '"';
        return b;
    };
    QByteArray out;
    for (const auto &e : *table)
        out +=
            quoted(writePropertyList(e.key)) + " = " + quoted(writePropertyList(e.value)) + ";\n";
    return out;
}

} // namespace core
