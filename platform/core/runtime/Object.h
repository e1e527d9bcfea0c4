#pragma once

#include "platform/core/CoreExport.h"

#include "Argument.h"
#include "Fwd.h"
#include "Selector.h"

#include <QString>

#include <initializer_list>
#include <span>

namespace core {

// Declares the class descriptor accessors of a registered class; pair it with
// CORE_DEFINE_CLASS in the .cpp. Leaves the class body in "public:".
#define CORE_OBJECT(Cls)                                                                           \
public:                                                                                            \
    static core::Class *staticClass();                                                             \
    core::Class *classObject() const override;

// The root of every dynamically typed object. The reference count is intrusive and
// single-threaded; a new object starts at 0 and is owned by the first Ref made of it.
class CORE_EXPORT Object
{
public:
    Object() noexcept = default;
    Object(const Object &) noexcept {}
    Object &operator=(const Object &) noexcept { return *this; }
    virtual ~Object();

    void retain() const noexcept { ++_retainCount; }
    void release() const noexcept
    {
        if (--_retainCount == 0)
            delete this;
    }
    [[nodiscard]] int retainCount() const noexcept { return _retainCount; }

    static Class *staticClass();
    [[nodiscard]] virtual Class *classObject() const;
    [[nodiscard]] QString className() const;
    [[nodiscard]] bool isKindOfClass(const Class *c) const;
    [[nodiscard]] bool isMemberOfClass(const Class *c) const;
    [[nodiscard]] bool conformsToProtocol(const Protocol *p) const;

    // Equality and hashing; stored objects and most others are equal only to themselves.
    [[nodiscard]] virtual bool isEqual(const Object *other) const;
    [[nodiscard]] virtual size_t hash() const;
    [[nodiscard]] virtual QString description() const;
    // An immutable object answers itself; mutable ones answer an immutable copy.
    [[nodiscard]] virtual Id copy() const;
    // Raises for classes without a mutable form.
    [[nodiscard]] virtual Id mutableCopy() const;

    // Dynamic dispatch by name, for names that come from data.
    [[nodiscard]] virtual bool respondsToSelector(Selector sel) const;
    // The signature of the operation, as its type codes (return type first); empty when
    // the object has no such operation. Proxies answer for their remote object.
    [[nodiscard]] virtual QByteArray methodSignatureForSelector(Selector sel) const;
    // Runs the registered operation; an unknown one goes to forwardInvocation.
    virtual Argument perform(Selector sel, std::span<const Argument> args = {});
    Argument perform(const char *sel, std::initializer_list<Argument> args = {});
    // Takes a call that has no registered method; raises by default.
    virtual void forwardInvocation(Invocation &invocation);
    [[noreturn]] void doesNotRecognizeSelector(Selector sel) const;

    // Key-value access through registered accessors only: "key" or "getKey" to read,
    // "setKey:" to write. Anything else goes to the unbound-key handlers, which raise.
    [[nodiscard]] virtual Id valueForKey(const QString &key);
    virtual void takeValueForKey(const Id &value, const QString &key);
    [[nodiscard]] virtual Id handleQueryWithUnboundKey(const QString &key);
    virtual void handleTakeValueForUnboundKey(const Id &value, const QString &key);
    virtual void unableToSetNilForKey(const QString &key);
    // Dotted paths; a nil step reads nil and writes nothing.
    [[nodiscard]] virtual Id valueForKeyPath(const QString &path);
    virtual void takeValueForKeyPath(const Id &value, const QString &path);
    // The registered-accessor part of the above, for subclasses that look elsewhere
    // first and fall back here. `found` tells whether an accessor existed.
    Id valueForKeyThroughAccessor(const QString &key, bool *found);
    bool takeValueForKeyThroughAccessor(const Id &value, const QString &key);

private:
    mutable int _retainCount = 0;
};

// nil-safe equality, as the platform's isEqual: with a nil receiver.
[[nodiscard]] CORE_EXPORT bool isEqual(const Object *a, const Object *b);
CORE_EXPORT inline bool isEqual(const Id &a, const Id &b)
{
    return isEqual(a.get(), b.get());
}
// description of nil is "(null)".
[[nodiscard]] CORE_EXPORT QString describe(const Object *o);
CORE_EXPORT inline QString describe(const Id &o)
{
    return describe(o.get());
}

} // namespace core
