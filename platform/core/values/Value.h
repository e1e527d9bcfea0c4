#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "Geometry.h"
#include "platform/core/runtime/Object.h"

#include <QByteArray>

namespace core {

// A small value as an object: a range, point, size or rectangle, or the raw bytes of a
// scalar under its type code (a BOOL result of a call by name is the one byte of type
// "c"). Immutable; equal to another value of the same kind and contents.
class CORE_EXPORT Value : public Object, public Coding
{
    CORE_OBJECT(Value)
public:
    enum class Kind
    {
        Bytes,
        Range,
        Point,
        Size,
        Rect
    };

    Value() = default;
    static Ref<Value> valueWithRange(Range r);
    static Ref<Value> valueWithPoint(Point p);
    static Ref<Value> valueWithSize(Size s);
    static Ref<Value> valueWithRect(Rect r);
    static Ref<Value> valueWithBytesObjCType(QByteArray bytes, QByteArray objCType);

    [[nodiscard]] Kind kind() const { return _kind; }
    // The type code of the contents: "{Range=qq}", "{Point=dd}", "{Size=dd}",
    // "{Rect={Point=dd}{Size=dd}}", or the one given with the bytes.
    [[nodiscard]] QByteArray objCType() const;
    // Each answers the zero value (Range: not found) when the value is of another kind.
    [[nodiscard]] Range rangeValue() const { return _kind == Kind::Range ? _range : Range(); }
    [[nodiscard]] Point pointValue() const { return _kind == Kind::Point ? _rect.origin : Point(); }
    [[nodiscard]] Size sizeValue() const { return _kind == Kind::Size ? _rect.size : Size(); }
    [[nodiscard]] Rect rectValue() const { return _kind == Kind::Rect ? _rect : Rect(); }
    [[nodiscard]] const QByteArray &bytes() const { return _bytes; }

    bool isEqual(const Object *other) const override;
    size_t hash() const override;
    // The text form of the contents ("{1, 2}", "{{0, 0}, {10, 20}}"); bytes in hex "<01>".
    QString description() const override;

    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;

private:
    Kind _kind = Kind::Bytes;
    Range _range;
    Rect _rect; // the point in origin, the size in size
    QByteArray _bytes;
    QByteArray _type;
};

} // namespace core
