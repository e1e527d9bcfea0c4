/*
 * Writes an object graph depth first into one growing byte buffer that starts with the format
 * header. encodeObject marks an object's start, calls its encodeWithCoder, and marks its end; the
 * object calls back into the same archiver for its parts, so their bytes land between the two
 * marks. Objects and classes are numbered in the order they first appear, and later mentions write
 * only the number. Changing the order of writes or numbering therefore changes the format.
 */
#include "Archiver.h"

#include "ArchiveFormat_p.h"
#include "platform/core/runtime/Class.h"
#include "platform/core/runtime/Exception.h"

#include <cstring>

namespace core {

using namespace archive;

Archiver::Archiver()
{
    // The length is explicit because Magic has no terminating zero.
    _data.append(Magic, 4);
    _data.append(Version);
}

Archiver::~Archiver() = default;

QByteArray Archiver::archivedDataWithRootObject(const Id &root)
{
    Archiver a;
    a.encodeRootObject(root);
    return a._data;
}

void Archiver::encodeRootObject(const Id &root)
{
    if (_rootWritten)
        Exception::raise(InternalInconsistencyException,
                         QStringLiteral("the archive already has a root object"));
    // Set before encoding, so a root that raises midway still counts as written.
    _rootWritten = true;
    encodeObject(root);
}

void Archiver::encodeObject(const Id &object)
{
    if (!object) {
        _data.append(Nil);
        return;
    }
    auto seen = _objects.find(object.get());
    if (seen != _objects.end()) {
        _data.append(Reference);
        putVarint(_data, seen->second);
        return;
    }
    // All the checks come before the first byte is written, so a refused object leaves no partial
    // record of its own.
    auto *coding = dynamic_cast<const Coding *>(object.get());
    Class *cls = object->classObject();
    if (!coding)
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("class %1 cannot be archived").arg(cls->name()));
    // What is written must be readable: the name has to lead back to this class.
    if (Class::named(cls->name()) != cls || !cls->canCreateInstances())
        Exception::raise(
            InvalidArgumentException,
            QStringLiteral("class %1 cannot be made by name and so not archived").arg(cls->name()));
    // _depth counts the objects now being encoded around this one. The root sees 0, so 1000 nested
    // levels pass and the next one raises.
    if (_depth >= MaxArchiveDepth)
        Exception::raise(
            InvalidArgumentException,
            QStringLiteral("object graph nested deeper than %1 levels").arg(MaxArchiveDepth));

    // The number is assigned before the contents are encoded, which is what ends cycles. If object
    // 0 holds object 1 and that points back, the inner call finds 0 and writes a reference instead
    // of recursing.
    _objects.emplace(object.get(), quint64(_written.size()));
    _written.push_back(object);
    _data.append(NewObject);
    auto known = _classes.constFind(cls);
    if (known != _classes.constEnd()) {
        putVarint(_data, known.value());
    } else {
        // The new number equals the count of classes seen so far, which tells a reader that a name
        // follows. The first class writes 0, its name length and its name; a second object of that
        // class writes just 0.
        quint64 number = quint64(_classes.size());
        _classes.insert(cls, number);
        putVarint(_data, number);
        QByteArray name = cls->name().toUtf8();
        putVarint(_data, quint64(name.size()));
        _data.append(name);
    }
    ++_depth;
    coding->encodeWithCoder(*this);
    --_depth;
    _data.append(EndObject);
}

void Archiver::encodeValueOfObjCType(char type, const Argument &value)
{
    const ScalarType *scalar = scalarTypeForCode(type);
    if (!scalar)
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("cannot archive a value of type '%1'").arg(QChar(type)));
    _data.append(Scalar);
    _data.append(type);
    switch (scalar->kind) {
    case ScalarKind::Floating: {
        quint64 bits = 0;
        // A four-byte type is narrowed to float first, so that its own bit pattern is stored
        // rather than part of a double's.
        if (scalar->size == 4) {
            const float f = float(value.doubleValue());
            quint32 b32;
            std::memcpy(&b32, &f, 4);
            bits = b32;
        } else {
            const double d = value.doubleValue();
            std::memcpy(&bits, &d, 8);
        }
        // Shifting gives the low byte first on any host: 1.0f has the bits 0x3F800000 and is
        // written as 00 00 80 3F.
        for (int i = 0; i < scalar->size; ++i)
            _data.append(char(bits >> (8 * i)));
        break;
    }
    case ScalarKind::Signed: {
        const long long v = value.longLongValue();
        // Zig-zag keeps small negative numbers short by moving the sign to the lowest bit: 3
        // becomes 6 and -3 becomes 5. Without it, every negative value would take ten bytes.
        putVarint(_data, (quint64(v) << 1) ^ quint64(v >> 63));
        break;
    }
    case ScalarKind::Boolean:
        putVarint(_data, quint64(value.boolValue()));
        break;
    case ScalarKind::Unsigned:
        putVarint(_data, quint64(value.unsignedLongLongValue()));
        break;
    }
}

void Archiver::encodeBytes(const QByteArray &bytes)
{
    _data.append(Bytes);
    // The length goes first, so the bytes may hold any value and need no end mark.
    putVarint(_data, quint64(bytes.size()));
    _data.append(bytes);
}

Id Archiver::decodeObject()
{
    Exception::raise(InternalInconsistencyException, QStringLiteral("an archiver cannot decode"));
}

Argument Archiver::decodeValueOfObjCType(char)
{
    Exception::raise(InternalInconsistencyException, QStringLiteral("an archiver cannot decode"));
}

QByteArray Archiver::decodeBytes()
{
    Exception::raise(InternalInconsistencyException, QStringLiteral("an archiver cannot decode"));
}

} // namespace core
