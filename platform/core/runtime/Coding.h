#pragma once

#include "platform/core/CoreExport.h"

#include "Argument.h"
#include "Fwd.h"
#include "Object.h"

#include <QByteArray>
#include <QString>

namespace core {

// The sequential coder of the platform archiver: items are written and read back in the
// same order. Objects are written once; later occurrences refer to the first, so shared
// objects and cycles come back as one graph. Scalars travel with their type code.
class CORE_EXPORT Coder
{
public:
    virtual ~Coder();

    [[nodiscard]] virtual bool isDecoding() const = 0;

    virtual void encodeObject(const Id &object) = 0;
    // type: one of 'c' 'C' 's' 'S' 'i' 'I' 'q' 'Q' 'f' 'd' 'B'.
    virtual void encodeValueOfObjCType(char type, const Argument &value) = 0;
    virtual void encodeBytes(const QByteArray &bytes) = 0;

    // Raises the archiver exception when the next item is not of the expected kind.
    [[nodiscard]] virtual Id decodeObject() = 0;
    [[nodiscard]] virtual Argument decodeValueOfObjCType(char type) = 0;
    [[nodiscard]] virtual QByteArray decodeBytes() = 0;

    // Typed shorthands over the two operations above.
    void encodeBool(bool v) { encodeValueOfObjCType('c', Argument::ofType('c', (long long)v)); }
    void encodeInt(int v) { encodeValueOfObjCType('i', Argument::ofType('i', (long long)v)); }
    void encodeUnsigned(unsigned v)
    {
        encodeValueOfObjCType('I', Argument::ofType('I', (unsigned long long)v));
    }
    void encodeShort(short v) { encodeValueOfObjCType('s', Argument::ofType('s', (long long)v)); }
    void encodeUnsignedShort(unsigned short v)
    {
        encodeValueOfObjCType('S', Argument::ofType('S', (unsigned long long)v));
    }
    void encodeLongLong(long long v) { encodeValueOfObjCType('q', Argument::ofType('q', v)); }
    void encodeDouble(double v) { encodeValueOfObjCType('d', Argument::ofType('d', v)); }
    void encodeString(const QString &s);

    [[nodiscard]] bool decodeBool() { return decodeValueOfObjCType('c').longLongValue() != 0; }
    [[nodiscard]] int decodeInt() { return int(decodeValueOfObjCType('i').longLongValue()); }
    [[nodiscard]] unsigned decodeUnsigned()
    {
        return unsigned(decodeValueOfObjCType('I').unsignedLongLongValue());
    }
    [[nodiscard]] short decodeShort() { return short(decodeValueOfObjCType('s').longLongValue()); }
    [[nodiscard]] unsigned short decodeUnsignedShort()
    {
        return (unsigned short)(decodeValueOfObjCType('S').unsignedLongLongValue());
    }
    [[nodiscard]] long long decodeLongLong() { return decodeValueOfObjCType('q').longLongValue(); }
    [[nodiscard]] double decodeDouble() { return decodeValueOfObjCType('d').doubleValue(); }
    // A text written with encodeString (null QString for nil).
    [[nodiscard]] QString decodeString();
    // The next object, which must be nil or of class T; raises the archiver exception else.
    template <class T> [[nodiscard]] Ref<T> decodeObjectOfClass()
    {
        Id o = decodeObject();
        if (!o)
            return {};
        Ref<T> r = cast<T>(o);
        if (!r)
            raiseWrongClass(o.get());
        return r;
    }

protected:
    [[noreturn]] static void raiseWrongClass(const Object *got);
};

// Implemented by every class whose objects the platform archiver can write. Reading
// makes the instance with the class's registered factory, registers it (so that cycles
// back to it resolve) and then calls initWithCoder on it.
class CORE_EXPORT Coding
{
public:
    virtual ~Coding();
    virtual void encodeWithCoder(Coder &coder) const = 0;
    virtual void initWithCoder(Coder &coder) = 0;
    // Called after initWithCoder: an object to use in place of the one read (a shared
    // instance such as Null's), or nil to keep it. Objects read before that refer to
    // the one read keep referring to it.
    [[nodiscard]] virtual Id awakeAfterUsingCoder(Coder &coder);
};

} // namespace core
