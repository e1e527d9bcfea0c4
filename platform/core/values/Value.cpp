/*
 * Wraps geometry values, ranges and typed raw bytes in one immutable object type that can be
 * compared, hashed, printed and archived. A factory sets the kind and fills only the fields that
 * kind uses; each later operation switches on the kind and reads just those fields. The point and
 * size kinds share the rectangle's storage, so the kind alone tells which parts of it mean
 * something. Encoding and decoding must stay mirror images, field for field.
 */
#include "Value.h"

#include "platform/core/runtime/Class.h"
#include "platform/core/runtime/Exception.h"

#include <QHashFunctions>

namespace core {

CORE_DEFINE_CLASS(Value, Object, "Value")
{
    c.alias(QStringLiteral("NSValue"));
    // The accessor gives bytes, so calls by name get them converted to a string.
    c.method("objCType", [](Value &v) { return QString::fromLatin1(v.objCType()); });
}

Ref<Value> Value::valueWithRange(Range r)
{
    Ref<Value> v(new Value());
    v->_kind = Kind::Range;
    v->_range = r;
    return v;
}

Ref<Value> Value::valueWithPoint(Point p)
{
    Ref<Value> v(new Value());
    v->_kind = Kind::Point;
    // Only the origin is filled; the size half of the rectangle stays at its default and is
    // ignored for this kind.
    v->_rect.origin = p;
    return v;
}

Ref<Value> Value::valueWithSize(Size s)
{
    Ref<Value> v(new Value());
    v->_kind = Kind::Size;
    v->_rect.size = s;
    return v;
}

Ref<Value> Value::valueWithRect(Rect r)
{
    Ref<Value> v(new Value());
    v->_kind = Kind::Rect;
    v->_rect = r;
    return v;
}

// Both arrays are taken by value and moved into the object. The length of the bytes is not
// compared with what the type code implies.
Ref<Value> Value::valueWithBytesObjCType(QByteArray bytes, QByteArray objCType)
{
    Ref<Value> v(new Value());
    v->_kind = Kind::Bytes;
    v->_bytes = std::move(bytes);
    v->_type = std::move(objCType);
    return v;
}

QByteArray Value::objCType() const
{
    switch (_kind) {
    case Kind::Bytes:
        return _type;
    case Kind::Range:
        return QByteArrayLiteral("{Range=qq}");
    case Kind::Point:
        return QByteArrayLiteral("{Point=dd}");
    case Kind::Size:
        return QByteArrayLiteral("{Size=dd}");
    case Kind::Rect:
        return QByteArrayLiteral("{Rect={Point=dd}{Size=dd}}");
    }
    return _type;
}

bool Value::isEqual(const Object *other) const
{
    if (other == this)
        return true;
    // The cast gives null for a null object as well as for one of another class, so both compare
    // unequal. Kinds must match too: the point (1, 2) is not equal to the size (1, 2).
    auto *v = dynamic_cast<const Value *>(other);
    if (!v || v->_kind != _kind)
        return false;
    switch (_kind) {
    case Kind::Bytes:
        return _type == v->_type && _bytes == v->_bytes;
    case Kind::Range:
        return _range == v->_range;
    case Kind::Point:
        return _rect.origin == v->_rect.origin;
    case Kind::Size:
        return _rect.size == v->_rect.size;
    case Kind::Rect:
        return _rect == v->_rect;
    }
    return false;
}

// Hashes the same fields that isEqual compares, apart from the kind and the type code. The point
// (1, 2) and the size (1, 2) therefore share a hash though they are unequal, which a hash table
// tolerates; equal values must never differ here.
size_t Value::hash() const
{
    switch (_kind) {
    case Kind::Bytes:
        return qHash(_bytes);
    case Kind::Range:
        return qHashMulti(0, _range.location, _range.length);
    case Kind::Point:
        return qHashMulti(0, _rect.origin.x, _rect.origin.y);
    case Kind::Size:
        return qHashMulti(0, _rect.size.width, _rect.size.height);
    case Kind::Rect:
        return qHashMulti(0, _rect.origin.x, _rect.origin.y, _rect.size.width, _rect.size.height);
    }
    return 0;
}

QString Value::description() const
{
    switch (_kind) {
    case Kind::Bytes:
        // The two bytes 0x01 0xAB print as "<01ab>".
        return u'<' + QString::fromLatin1(_bytes.toHex()) + u'>';
    case Kind::Range:
        return _range.toString();
    case Kind::Point:
        return _rect.origin.toString();
    case Kind::Size:
        return _rect.size.toString();
    case Kind::Rect:
        return _rect.toString();
    }
    return QString();
}

void Value::encodeWithCoder(Coder &coder) const
{
    // The kind goes first because the reader needs it to know which fields follow. Its number is
    // the position in the enum, Bytes being 0 and Rect 4, so reordering the enum would change the
    // meaning of existing archives.
    coder.encodeInt(int(_kind));
    switch (_kind) {
    case Kind::Bytes:
        coder.encodeBytes(_type);
        coder.encodeBytes(_bytes);
        break;
    case Kind::Range:
        coder.encodeLongLong(_range.location);
        coder.encodeLongLong(_range.length);
        break;
    case Kind::Point:
        coder.encodeDouble(_rect.origin.x);
        coder.encodeDouble(_rect.origin.y);
        break;
    case Kind::Size:
        coder.encodeDouble(_rect.size.width);
        coder.encodeDouble(_rect.size.height);
        break;
    case Kind::Rect:
        coder.encodeDouble(_rect.origin.x);
        coder.encodeDouble(_rect.origin.y);
        coder.encodeDouble(_rect.size.width);
        coder.encodeDouble(_rect.size.height);
        break;
    }
}

void Value::initWithCoder(Coder &coder)
{
    int k = coder.decodeInt();
    // The number is checked before the cast, as every switch here relies on a listed kind.
    if (k < int(Kind::Bytes) || k > int(Kind::Rect))
        Exception::raise(ArchiverException, QStringLiteral("unknown kind of value %1").arg(k));
    _kind = Kind(k);
    switch (_kind) {
    case Kind::Bytes:
        // The type code comes before the contents, as it was written.
        _type = coder.decodeBytes();
        _bytes = coder.decodeBytes();
        break;
    case Kind::Range:
        _range.location = qsizetype(coder.decodeLongLong());
        _range.length = qsizetype(coder.decodeLongLong());
        break;
    case Kind::Point:
        _rect.origin.x = coder.decodeDouble();
        _rect.origin.y = coder.decodeDouble();
        break;
    case Kind::Size:
        _rect.size.width = coder.decodeDouble();
        _rect.size.height = coder.decodeDouble();
        break;
    case Kind::Rect:
        _rect.origin.x = coder.decodeDouble();
        _rect.origin.y = coder.decodeDouble();
        _rect.size.width = coder.decodeDouble();
        _rect.size.height = coder.decodeDouble();
        break;
    }
}

} // namespace core
