/*
 * Implements the root behaviour of dynamic objects: identity, class queries, calls by selector and
 * key-value access. Calls and keys are resolved through the descriptor from the virtual
 * classObject(), so the code here works on a subclass's registered methods. What finds no method
 * goes to a virtual hook, whose default raises; a subclass that overrides the hook can answer
 * instead.
 */
#include "Object.h"

#include "Class.h"
#include "Exception.h"
#include "platform/core/values/Number.h"
#include "Protocol.h"
#include "platform/core/values/String.h"

namespace core {

void throwNilReference()
{
    Exception::raise(InvalidArgumentException, QStringLiteral("message sent to nil"));
}

Object::~Object() = default;

Class *Object::staticClass()
{
    // The static's initializer runs once, on the first call, so other classes can ask for the root
    // descriptor during load whatever the initialization order. The null argument leaves the root
    // without a superclass.
    static Class *cls = [] {
        Class *c =
            detail::defineClass(QStringLiteral("Object"), nullptr, [] { return Id(new Object()); });
        c->addAlias(QStringLiteral("NSObject"));
        ClassBuilder<Object> b(c);
        b.method("description", &Object::description);
        b.method("hash", [](Object &o) -> unsigned long long { return o.hash(); });
        b.method("isEqual:", [](Object &o, const Id &other) { return o.isEqual(other.get()); });
        b.method("copy", &Object::copy);
        b.method("mutableCopy", &Object::mutableCopy);
        b.method("className", &Object::className);
        b.method("valueForKey:", &Object::valueForKey);
        b.method("takeValue:forKey:", &Object::takeValueForKey);
        b.method("valueForKeyPath:", &Object::valueForKeyPath);
        b.method("takeValue:forKeyPath:", &Object::takeValueForKeyPath);
        return c;
    }();
    return cls;
}

namespace {
// Forces registration at load, even if nothing else asks for the class.
const ClassRegistrar objectRegistrar{&Object::staticClass};
}

Class *Object::classObject() const
{
    return staticClass();
}

QString Object::className() const
{
    return classObject()->name();
}

bool Object::isKindOfClass(const Class *c) const
{
    return classObject()->isSubclassOfClass(c);
}

bool Object::isMemberOfClass(const Class *c) const
{
    return classObject() == c;
}

bool Object::conformsToProtocol(const Protocol *p) const
{
    return classObject()->conformsToProtocol(p);
}

bool Object::isEqual(const Object *other) const
{
    return this == other;
}

// Hashes the address to match the identity test in isEqual; a subclass that overrides one must
// override the other, or equal objects land in different hash buckets.
size_t Object::hash() const
{
    return std::hash<const void *>()(this);
}

QString Object::description() const
{
    return QStringLiteral("<%1: 0x%2>").arg(className()).arg(quintptr(this), 0, 16);
}

Id Object::copy() const
{
    return Id(const_cast<Object *>(this));
}

// Needs no return statement, since doesNotRecognizeSelector never returns.
Id Object::mutableCopy() const
{
    doesNotRecognizeSelector(Selector("mutableCopy"));
}

bool Object::respondsToSelector(Selector sel) const
{
    return classObject()->instanceMethod(sel) != nullptr;
}

QByteArray Object::methodSignatureForSelector(Selector sel) const
{
    const Method *m = classObject()->instanceMethod(sel);
    return m ? m->types : QByteArray();
}

Argument Object::perform(Selector sel, std::span<const Argument> args)
{
    if (const Method *m = classObject()->instanceMethod(sel))
        return m->call(this, args);
    // The Ref made from this takes a count and gives it back, so the object must already be owned:
    // from 0 the count would go to 1 and back to 0, deleting the object during the call.
    Invocation inv(Id(this), sel, args);
    forwardInvocation(inv);
    return inv.returnValue();
}

Argument Object::perform(const char *sel, std::initializer_list<Argument> args)
{
    return perform(Selector(sel), std::span<const Argument>(args.begin(), args.size()));
}

void Object::forwardInvocation(Invocation &invocation)
{
    doesNotRecognizeSelector(invocation.selector());
}

void Object::doesNotRecognizeSelector(Selector sel) const
{
    Exception::raise(InvalidArgumentException,
                     QStringLiteral("-[%1 %2]: unrecognized selector sent to instance")
                         .arg(className(), sel.string()));
}

Id Object::valueForKeyThroughAccessor(const QString &key, bool *found)
{
    const Method *m = classObject()->getterForKey(key);
    // Lets the caller tell an accessor that answered nil from a key that has no accessor.
    if (found)
        *found = m != nullptr;
    if (!m)
        return {};
    return m->call(this, {}).object();
}

bool Object::takeValueForKeyThroughAccessor(const Id &value, const QString &key)
{
    const Method *m = classObject()->setterForKey(key);
    if (!m)
        return false;
    // A nil value fits just an object argument, code '@'; for other codes the hook decides. True
    // is returned even if an override of the hook returns without writing, because the key was
    // found and must not also reach the unbound-key handler.
    char t = m->argumentType(0);
    if (!value && t != '@') {
        unableToSetNilForKey(key);
        return true;
    }
    Argument a(value);
    m->call(this, std::span<const Argument>(&a, 1));
    return true;
}

Id Object::valueForKey(const QString &key)
{
    bool found = false;
    Id v = valueForKeyThroughAccessor(key, &found);
    if (found)
        return v;
    return handleQueryWithUnboundKey(key);
}

// The setter lookup reports whether the key was handled, not whether a value was stored.
void Object::takeValueForKey(const Id &value, const QString &key)
{
    if (!takeValueForKeyThroughAccessor(value, key))
        handleTakeValueForUnboundKey(value, key);
}

Id Object::handleQueryWithUnboundKey(const QString &key)
{
    Exception::raise(UnknownKeyException,
                     QStringLiteral("[<%1 0x%2> valueForKey:]: this class is not key value "
                                    "coding-compliant for the key %3.")
                         .arg(className())
                         .arg(quintptr(this), 0, 16)
                         .arg(key));
}

void Object::handleTakeValueForUnboundKey(const Id &, const QString &key)
{
    Exception::raise(UnknownKeyException,
                     QStringLiteral("[<%1 0x%2> takeValue:forKey:]: this class is not key value "
                                    "coding-compliant for the key %3.")
                         .arg(className())
                         .arg(quintptr(this), 0, 16)
                         .arg(key));
}

void Object::unableToSetNilForKey(const QString &key)
{
    Exception::raise(
        InvalidArgumentException,
        QStringLiteral("%1: could not set nil as the value for the key %2.").arg(className(), key));
}

// Splits at the first dot and lets the object found there resolve the rest, so its own overrides
// apply. For "a.b.c", dot is 1: "a" is read here and "b.c" is passed on.
Id Object::valueForKeyPath(const QString &path)
{
    qsizetype dot = path.indexOf(u'.');
    if (dot < 0)
        return valueForKey(path);
    Id next = valueForKey(path.left(dot));
    if (!next)
        return {};
    return next->valueForKeyPath(path.mid(dot + 1));
}

void Object::takeValueForKeyPath(const Id &value, const QString &path)
{
    // Splits at the last dot, since everything before it is read and just the final key is
    // written. For "a.b.c", dot is 3: the target is the value at "a.b", and "c" is set on it.
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0) {
        takeValueForKey(value, path);
        return;
    }
    Id target = valueForKeyPath(path.left(dot));
    if (target)
        target->takeValueForKey(value, path.mid(dot + 1));
}

// Two nil pointers are equal and one nil is unequal to any object; past these tests both are
// non-null, and the first object's override decides.
bool isEqual(const Object *a, const Object *b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->isEqual(b);
}

QString describe(const Object *o)
{
    return o ? o->description() : QStringLiteral("(null)");
}

} // namespace core
