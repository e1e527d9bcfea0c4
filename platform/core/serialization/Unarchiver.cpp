/*
 * Rebuilds an object graph from a binary archive by acting as the coder that objects read
 * themselves from. decodeObject creates an instance and hands the unarchiver to its initWithCoder,
 * which calls back into the decode methods in the order the parts were written. Objects and
 * classes are numbered in the order they are first met, so later mentions are just numbers into
 * _objects and _classes. These tables persist between calls on one unarchiver. Alongside, _frames
 * and _heights track how deep the graph is, and broken input raises ArchiverException with the
 * byte offset.
 */
#include "Unarchiver.h"

#include "ArchiveFormat_p.h"
#include "Archiver.h"
#include "platform/core/runtime/Class.h"
#include "platform/core/values/Encoding.h"
#include "platform/core/runtime/Exception.h"
#include "platform/core/values/Array.h"
#include "platform/core/values/Dictionary.h"
#include "platform/core/values/Set.h"

#include <cstring>
#include <limits>

namespace core {

using namespace archive;

// Keeps pointers into the data and does not copy it, so the bytes must outlive the unarchiver. The
// size test guards the reads of the four magic bytes and the version byte.
Unarchiver::Unarchiver(QByteArrayView data)
    : _begin(reinterpret_cast<const unsigned char *>(data.data())), _p(_begin),
      _end(_begin + data.size())
{
    if (data.size() < 5 || std::memcmp(_p, Magic, 4) != 0)
        fail(QStringLiteral("not an archive"));
    _p += 4;
    if (char(*_p) != Version)
        fail(QStringLiteral("unsupported archive version %1").arg(int(*_p)));
    ++_p;
}

Unarchiver::~Unarchiver() = default;

Id Unarchiver::unarchiveObjectWithData(QByteArrayView data)
{
    return unarchiveObjectWithData(data, UnarchiverLimits());
}

Id Unarchiver::unarchiveObjectWithData(QByteArrayView data, const UnarchiverLimits &limits)
{
    try {
        Unarchiver u(data);
        u.setLimits(limits);
        Id root = u.decodeObject();
        // One root is expected to fill the archive, so leftover bytes count as damage.
        if (!u.isAtEnd())
            u.fail(QStringLiteral("bytes left after the root object"));
        return root;
    } catch (const Exception &e) {
        // Callers get a single exception name: one raised by a class's own decoding under another
        // name is raised again as ArchiverException with its reason, while an ArchiverException
        // passes on unchanged.
        if (e.name() == ArchiverException)
            throw;
        Exception::raise(ArchiverException, e.reason());
    }
}

void Unarchiver::fail(const QString &what) const
{
    Exception::raise(ArchiverException,
                     QStringLiteral("%1 (offset %2)").arg(what).arg(_p - _begin));
}

// Takes one byte after checking the end. Callers that dislike the byte step _p back before
// failing, so that the offset names it.
unsigned char Unarchiver::byte(const char *what)
{
    if (_p >= _end)
        fail(QStringLiteral("archive ends where %1 was expected").arg(QLatin1StringView(what)));
    return *_p++;
}

quint64 Unarchiver::varint()
{
    quint64 v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        unsigned char b = byte("a number");
        // The tenth byte can hold bit 63 alone; a larger value would overflow 64 bits or continue
        // the number.
        if (shift == 63 && b > 1)
            fail(QStringLiteral("number too large"));
        v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
    fail(QStringLiteral("number too large"));
}

// Class names are written once. The first object's class has number 0 followed by its name, a
// second object of that class has just 0, and the next new class has number 1 and its name.
Class *Unarchiver::readClass()
{
    quint64 number = varint();
    if (number < _classes.size())
        return _classes[size_t(number)];
    // A new class must take the next free number; a higher one would leave a gap in the table.
    if (number != _classes.size())
        fail(QStringLiteral("reference to a class not yet named"));
    quint64 length = varint();
    // Compared with the bytes left before the view is made, and capped at 1024 bytes even if more
    // are there.
    if (length > quint64(_end - _p) || length > 1024)
        fail(QStringLiteral("class name length beyond the data"));
    QByteArrayView raw(reinterpret_cast<const char *>(_p), qsizetype(length));
    if (!isValidUtf8(raw))
        fail(QStringLiteral("class name is not UTF-8"));
    QString name = QString::fromUtf8(raw);
    _p += length;
    Class *cls = Class::named(name);
    if (!cls)
        fail(QStringLiteral("unknown class %1").arg(name));
    if (!cls->canCreateInstances())
        fail(QStringLiteral("class %1 cannot be made by name").arg(name));
    // An empty list allows any class that can be created by name. The test precedes both the
    // creation of an instance and the entry in the table, so a later mention by number needs no
    // second check.
    if (!_limits.classes.isEmpty() && !_limits.classes.contains(cls->name()))
        fail(QStringLiteral("class %1 is not allowed here").arg(name));
    _classes.push_back(cls);
    return cls;
}

Id Unarchiver::readNewObject(int &height)
{
    // The caller's limit can tighten the built-in maximum but not loosen it.
    const int maxDepth = std::min(_limits.maxDepth, MaxArchiveDepth);
    // _frames has one entry per object still being read, so its size is the current nesting.
    if (int(_frames.size()) >= maxDepth)
        fail(QStringLiteral("objects nested deeper than %1 levels").arg(maxDepth));
    Class *cls = readClass();
    Id object = cls->createInstance();
    auto *coding = dynamic_cast<Coding *>(object.get());
    if (!coding)
        fail(QStringLiteral("class %1 cannot be read from an archive").arg(cls->name()));
    size_t index = _objects.size();
    // Entered before the object reads its parts, so that a part can refer back to it, as in a
    // cycle. Such a reference yields the object while it is still incomplete. The -1 marks its
    // height as not yet known.
    _objects.push_back(object);
    _heights.push_back(-1);
    _frames.push_back(0);
    coding->initWithCoder(*this);
    // An object that read fewer items than were written leaves the next item here in place of the
    // end mark, which would put all later reads out of step.
    if (byte("the end of an object") != EndObject) {
        --_p;
        fail(QStringLiteral("object of class %1 did not read all it wrote").arg(cls->name()));
    }
    // The frame holds the greatest height among the parts, so an object without parts gets 1 and
    // one whose tallest part has height 3 gets 4. Heights are needed besides the nesting because
    // references to finished objects can build a long chain while the nesting stays shallow.
    height = _frames.back() + 1;
    _frames.pop_back();
    // A chain of owned objects this long would be released recursively.
    if (height > MaxArchiveDepth)
        fail(QStringLiteral("objects nested deeper than %1 levels").arg(MaxArchiveDepth));
    _heights[index] = height;
    if (Id replacement = coding->awakeAfterUsingCoder(*this)) {
        object = replacement;
        // Later references find the replacement. Parts that referred back during initWithCoder
        // keep the object first created.
        _objects[index] = replacement;
    }
    return object;
}

Id Unarchiver::decodeObject()
{
    unsigned char tag = byte("an object");
    Id result;
    int height = 0;
    switch (tag) {
    case Nil:
        // Nil gets no number, and it adds nothing to the parent's height.
        return {};
    case NewObject:
        result = readNewObject(height);
        break;
    case Reference: {
        quint64 number = varint();
        if (number >= _objects.size())
            fail(QStringLiteral("reference to an object not yet read"));
        result = _objects[size_t(number)];
        // Objects are entered in the table before their parts are read, so this also refuses a
        // container that refers to itself.
        if (_limits.uniqueContainers && result &&
            (dynamic_cast<Array *>(result.get()) || dynamic_cast<Dictionary *>(result.get()) ||
             dynamic_cast<Set *>(result.get())))
            fail(QStringLiteral("a container is referenced twice"));
        // An object still being read has height -1, which counts as 0 here.
        height = std::max(_heights[size_t(number)], 0);
        break;
    }
    default:
        --_p;
        fail(QStringLiteral("expected an object"));
    }
    // Reports the height to the object whose initWithCoder made this call. A root has no such
    // frame.
    if (!_frames.empty())
        _frames.back() = std::max(_frames.back(), height);
    return result;
}

// The type asked for must equal the stored one exactly; no conversion between number types takes
// place.
Argument Unarchiver::decodeValueOfObjCType(char type)
{
    if (byte("a value") != Scalar) {
        --_p;
        fail(QStringLiteral("expected a value of type '%1'").arg(QChar(type)));
    }
    char stored = char(byte("a value type"));
    if (stored != type) {
        --_p;
        fail(QStringLiteral("expected a value of type '%1', found '%2'")
                 .arg(QChar(type), QChar(stored)));
    }
    const ScalarType *scalar = scalarTypeForCode(type);
    if (!scalar)
        fail(QStringLiteral("cannot read a value of type '%1'").arg(QChar(type)));
    if (scalar->kind == ScalarKind::Floating) {
        const int n = scalar->size;
        if (_end - _p < n)
            fail(QStringLiteral("archive ends inside a value"));
        quint64 bits = 0;
        // Bytes are stored lowest first and joined by shifting, whatever the machine's byte order.
        // The bits are then copied into a float or double rather than converted.
        for (int i = 0; i < n; ++i)
            bits |= quint64(_p[i]) << (8 * i);
        _p += n;
        if (n == 4) {
            auto b32 = quint32(bits);
            float f;
            std::memcpy(&f, &b32, 4);
            return Argument::ofType(type, double(f));
        }
        double d;
        std::memcpy(&d, &bits, 8);
        return Argument::ofType(type, d);
    }
    quint64 raw = varint();
    auto outOfRange = [&] {
        fail(QStringLiteral("value out of range for type '%1'").arg(QChar(type)));
    };
    if (scalar->kind == ScalarKind::Signed) {
        // Undoes the zigzag form, which keeps small negative numbers short: raw 0, 1, 2, 3 give 0,
        // -1, 1, -2.
        const long long v = (long long)(raw >> 1) ^ -(long long)(raw & 1);
        // The stored number may be wider than the type. With a range of -128 to 127, raw 256
        // decodes to 128 and is refused instead of being cut off.
        if (v < scalar->minimum || v > (long long)scalar->maximum)
            outOfRange();
        return Argument::ofType(type, v);
    }
    if (raw > scalar->maximum)
        outOfRange();
    return Argument::ofType(type, (unsigned long long)raw);
}

QByteArray Unarchiver::decodeBytes()
{
    if (byte("bytes") != Bytes) {
        --_p;
        fail(QStringLiteral("expected bytes"));
    }
    quint64 length = varint();
    // Checked against the bytes left before anything is allocated or copied. The result is a copy,
    // independent of the archive's buffer.
    if (length > quint64(_end - _p))
        fail(QStringLiteral("length beyond the end of the archive"));
    QByteArray out(reinterpret_cast<const char *>(_p), qsizetype(length));
    _p += length;
    return out;
}

// The encoding calls have no meaning while reading. Made from an initWithCoder under
// unarchiveObjectWithData, this exception reaches the caller as ArchiverException.
void Unarchiver::encodeObject(const Id &)
{
    Exception::raise(InternalInconsistencyException, QStringLiteral("an unarchiver cannot encode"));
}

void Unarchiver::encodeValueOfObjCType(char, const Argument &)
{
    Exception::raise(InternalInconsistencyException, QStringLiteral("an unarchiver cannot encode"));
}

void Unarchiver::encodeBytes(const QByteArray &)
{
    Exception::raise(InternalInconsistencyException, QStringLiteral("an unarchiver cannot encode"));
}

} // namespace core
