/*
 * Converts property lists to and from a compact tagged byte stream. Serializer walks the object
 * tree depth first and appends a tag, a length or count, and then the content of each value.
 * Deserializer follows the same grammar with one cursor over the caller's bytes, checking lengths
 * against what is left before it reads or reserves memory. Its faults travel as SerialFailure to
 * readSerializedPropertyList, which makes them an error Result, and deserializePropertyList raises
 * that error as an exception. A change to the format has to be made in both classes together.
 */
#include "PropertyList.h"

#include "platform/core/values/Array.h"
#include "platform/core/values/Data.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/values/Encoding.h"
#include "platform/core/runtime/Exception.h"
#include "platform/core/values/String.h"

#include <cstring>
#include <vector>

namespace core {

namespace {

// Binary serialized form:
//   "QSPL" version(1) value
//   value: 'u' varint n, n bytes of UTF-8       'w' varint n, n UTF-16LE units
//          'd' varint n, n bytes                'a' varint n, n values
//          'm' varint n, n pairs of string value and value

constexpr char SerialMagic[4] = {'Q', 'S', 'P', 'L'};
// Stored as the fifth byte. The reader accepts exactly this value, so raising it makes existing
// data unreadable unless run() also learns the older form.
constexpr char SerialVersion = 1;

// Seven bits per byte, lowest group first, with the top bit set while more bytes follow. 300 is
// written as AC 02: the low seven bits 2C with the top bit set, then 300 >> 7 = 2. Zero takes one
// byte.
void putVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(v | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

class Serializer
{
public:
    QByteArray run(const Id &root)
    {
        if (!root)
            Exception::raise(InvalidArgumentException, QStringLiteral("nil property list"));
        // The length is passed because the array has no terminating zero.
        _out.append(SerialMagic, 4);
        _out.append(SerialVersion);
        write(root.get(), 0);
        // Moves the buffer out, so a Serializer is good for one run.
        return std::move(_out);
    }

private:
    // Chooses between the two string forms. UTF-8 cannot express a surrogate without its partner,
    // so a string holding one is written as raw UTF-16 units and comes back unchanged.
    void writeString(const QString &s)
    {
        bool lone = false;
        for (qsizetype i = 0; i < s.size() && !lone; ++i) {
            // A high surrogate directly followed by a low one is a valid pair and is stepped over
            // as a whole. A surrogate met in any other position is unpaired.
            if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
                ++i;
            else if (s[i].isSurrogate())
                lone = true;
        }
        if (!lone) {
            QByteArray u = s.toUtf8();
            _out.append('u');
            // Counts bytes, not characters: "é" is written as 'u', 2, C3 A9.
            putVarint(_out, quint64(u.size()));
            _out.append(u);
            return;
        }
        _out.append('w');
        // Counts UTF-16 units, so twice as many bytes follow. A lone D800 becomes 'w', 1, 00 D8.
        putVarint(_out, quint64(s.size()));
        for (QChar c : s) {
            _out.append(char(c.unicode() & 0xFF));
            _out.append(char(c.unicode() >> 8));
        }
    }

    void write(const Object *o, int depth)
    {
        // The root has depth 0, so a value may have up to 512 containers around it. A container
        // that contains itself ends here too instead of recursing without end.
        if (depth > MaxPropertyListDepth)
            Exception::raise(InvalidArgumentException,
                             QStringLiteral("property list nested deeper than %1 levels")
                                 .arg(MaxPropertyListDepth));
        if (auto *s = dynamic_cast<const String *>(o)) {
            writeString(s->string());
        } else if (auto *a = dynamic_cast<const Array *>(o)) {
            _out.append('a');
            putVarint(_out, quint64(a->count()));
            for (const Id &item : *a)
                write(item.get(), depth + 1);
        } else if (auto *d = dynamic_cast<const Dictionary *>(o)) {
            _out.append('m');
            putVarint(_out, quint64(d->count()));
            for (const auto &e : *d) {
                auto *ks = dynamic_cast<const String *>(e.key.get());
                // Keys carry no type choice: the reader accepts nothing but a string in this
                // place, so another key is written as its description.
                writeString(ks ? ks->string() : describe(e.key));
                write(e.value.get(), depth + 1);
            }
        } else if (auto *data = dynamic_cast<const Data *>(o)) {
            _out.append('d');
            putVarint(_out, quint64(data->length()));
            _out.append(data->bytes());
        } else {
            writeString(describe(o));
        }
    }

    QByteArray _out;
};

// Holds a pointer and not a copy of the message, which suits the string literals passed to fail().
struct SerialFailure
{
    qsizetype offset;
    const char *what;
};

// Works directly on the caller's bytes, which must stay alive during the run; the objects it makes
// hold copies. The cursor _p stays between _begin and _end.
class Deserializer
{
public:
    Deserializer(QByteArrayView bytes, PlistMutability m)
        : _begin(reinterpret_cast<const unsigned char *>(bytes.data())), _p(_begin),
          _end(_begin + bytes.size()), _mutable(m == PlistMutability::MutableContainers)
    {
    }

    Id run()
    {
        // Magic and version take five bytes, and the size test comes first so that neither is read
        // past the end.
        if (_end - _p < 5 || std::memcmp(_p, SerialMagic, 4) != 0)
            fail("not a serialized property list");
        _p += 4;
        if (*_p != SerialVersion)
            fail("unsupported version");
        ++_p;
        Id root = read(0);
        // The root must use up the whole input, so trailing bytes are an error.
        if (_p != _end)
            fail("unexpected bytes after the property list");
        return root;
    }

private:
    [[noreturn]] void fail(const char *what) const { throw SerialFailure{_p - _begin, what}; }

    quint64 varint()
    {
        quint64 v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (_p >= _end)
                fail("truncated");
            unsigned char b = *_p++;
            // Nine bytes supply 63 bits, so a tenth has room for just one more. A larger value
            // there would overflow or announce an eleventh byte.
            if (shift == 63 && b > 1)
                fail("number too large");
            v |= quint64(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        fail("number too large");
    }

    // A count of items, each taking at least `unit` bytes of what is left.
    qsizetype count(qsizetype unit)
    {
        quint64 n = varint();
        // Dividing what is left avoids the overflow that n * unit could cause. With 11 bytes left
        // and a unit of 2, a count of 5 passes and 6 fails. It also keeps a damaged count from
        // reserving memory out of proportion to the input.
        if (n > quint64(_end - _p) / quint64(unit))
            fail("length beyond the end of the data");
        return qsizetype(n);
    }

    Ref<String> readString()
    {
        if (_p >= _end)
            fail("truncated");
        unsigned char tag = *_p++;
        if (tag == 'u') {
            qsizetype n = count(1);
            QByteArrayView bytes(reinterpret_cast<const char *>(_p), n);
            // Checked beforehand because fromUtf8 would silently put replacement characters in
            // place of bad bytes.
            if (!isValidUtf8(bytes))
                fail("invalid UTF-8");
            _p += n;
            return str(QString::fromUtf8(bytes));
        }
        if (tag == 'w') {
            qsizetype n = count(2);
            QString s(n, Qt::Uninitialized);
            char16_t *d = reinterpret_cast<char16_t *>(s.data());
            // Units are put together from low and high byte, so the result does not depend on the
            // machine's byte order.
            for (qsizetype i = 0; i < n; ++i, _p += 2)
                d[i] = char16_t(_p[0] | (_p[1] << 8));
            return str(std::move(s));
        }
        // Steps back so that the reported offset is that of the tag.
        --_p;
        fail("expected a string");
    }

    Id read(int depth)
    {
        if (depth > MaxPropertyListDepth)
            fail("nested too deeply");
        if (_p >= _end)
            fail("truncated");
        // Looks at the tag without consuming it: readString expects to read the tag itself, and an
        // unknown tag is reported at its own offset. The other cases step over it.
        switch (*_p) {
        case 'u':
        case 'w':
            return readString();
        case 'd': {
            ++_p;
            qsizetype n = count(1);
            QByteArray bytes(reinterpret_cast<const char *>(_p), n);
            _p += n;
            if (_mutable)
                return Id(new MutableData(std::move(bytes)));
            return Id(new Data(std::move(bytes)));
        }
        case 'a': {
            ++_p;
            // A value takes at least its tag byte, so the bytes left bound the number of items.
            qsizetype n = count(1);
            std::vector<Id> items;
            items.reserve(size_t(n));
            for (qsizetype i = 0; i < n; ++i)
                items.push_back(read(depth + 1));
            if (_mutable)
                return Id(new MutableArray(std::move(items)));
            return Id(new Array(std::move(items)));
        }
        case 'm': {
            ++_p;
            // A pair takes at least one byte for the key and one for the value, hence the unit of
            // 2.
            qsizetype n = count(2);
            std::vector<Id> keys, values;
            keys.reserve(size_t(n));
            values.reserve(size_t(n));
            for (qsizetype i = 0; i < n; ++i) {
                keys.push_back(readString());
                values.push_back(read(depth + 1));
            }
            if (_mutable) {
                Ref<MutableDictionary> m(new MutableDictionary());
                m->reserve(size_t(n));
                for (qsizetype i = 0; i < n; ++i)
                    m->setObjectForKey(values[size_t(i)], keys[size_t(i)]);
                return m;
            }
            return Dictionary::withObjectsForKeys(values, keys);
        }
        default:
            fail("unknown item");
        }
    }

    const unsigned char *_begin;
    const unsigned char *_p;
    const unsigned char *_end;
    bool _mutable;
};

} // namespace

QByteArray serializePropertyList(const Id &plist)
{
    return Serializer().run(plist);
}

// Turns SerialFailure alone into an error; other exceptions pass through. The offset counts from
// the first byte of the input, header included.
Result<Id> readSerializedPropertyList(QByteArrayView bytes, PlistMutability mutability)
{
    try {
        return Deserializer(bytes, mutability).run();
    } catch (const SerialFailure &f) {
        return fail(QStringLiteral("serialized property list: %1 at offset %2")
                        .arg(QLatin1StringView(f.what))
                        .arg(f.offset));
    }
}

Id deserializePropertyList(QByteArrayView bytes, PlistMutability mutability)
{
    Result<Id> r = readSerializedPropertyList(bytes, mutability);
    if (!r)
        Exception::raise(ParseErrorException, r.error());
    // The Result is a local that is no longer needed, so the object is moved out of it.
    return std::move(r).value();
}

} // namespace core
