/*
 * Keeps the process-wide table of class descriptors and answers lookups and calls made by name. A
 * descriptor is built and entered in the registry by defineClass, and its methods, aliases and
 * protocols are added to it afterwards. Method lookups start at the class itself and climb the
 * superclass links, so the nearest definition wins. A call made on a class finds its Method this
 * way, and Method::call then fits the arguments to the declared types before running it.
 */
#include "Class.h"

#include "Exception.h"
#include "Log.h"
#include "Protocol.h"

#include <QHash>

namespace core {

namespace {

// Aliases share byName with primary names, so one class can appear there several times, while all
// lists each descriptor once, in order of definition.
struct Registry
{
    QHash<QString, Class *> byName;
    std::vector<Class *> all;
    QStringList collisions;
};

// Never destroyed: classes live for the process, and code running at exit may still
// look them up.
Registry &registry()
{
    // Built on first use, so registrars that run during static initialization find it ready
    // whatever their order.
    static auto *r = new Registry;
    return *r;
}

void registerName(Class *c, const QString &name)
{
    auto &r = registry();
    auto it = r.byName.constFind(name);
    // Repeating a name for the same class is harmless. A different class loses the name to the
    // first holder, though defineClass still lists it in all.
    if (it != r.byName.constEnd() && it.value() != c) {
        r.collisions.append(name);
        Log::error(QStringLiteral("class name %1 registered twice").arg(name));
        return;
    }
    r.byName.insert(name, c);
}

QString capitalized(const QString &key)
{
    if (key.isEmpty())
        return key;
    return key.left(1).toUpper() + key.mid(1);
}

} // namespace

Argument Method::call(Object *self, std::span<const Argument> args) const
{
    int n = argumentCount();
    if (qsizetype(args.size()) != n)
        Exception::raise(InvalidArgumentException, QStringLiteral("%1 takes %2 arguments, %3 given")
                                                       .arg(selector.string())
                                                       .arg(n)
                                                       .arg(args.size()));
    // When every code matches, the caller's arguments are passed on without a copy. One mismatch,
    // such as 'q' given for a declared 'i', sends the whole list through convertedTo.
    bool exact = true;
    for (int i = 0; i < n && exact; ++i)
        exact = args[size_t(i)].type() == argumentType(i);
    if (exact)
        return invoke(self, args);
    std::vector<Argument> converted;
    converted.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        converted.push_back(args[size_t(i)].convertedTo(argumentType(i)));
    return invoke(self, converted);
}

Class::Class(const QString &name, Class *superclass, Factory factory)
    : _name(name), _superclass(superclass), _factory(std::move(factory))
{
    retain(); // classes are never released
}

Class *Class::named(const QString &name)
{
    return registry().byName.value(name, nullptr);
}

std::vector<Class *> Class::allClasses()
{
    return registry().all;
}

bool Class::isSubclassOfClass(const Class *c) const
{
    // Starting at this makes a class count as a subclass of itself; a null c gives false.
    for (const Class *k = this; k; k = k->_superclass)
        if (k == c)
            return true;
    return false;
}

Id Class::createInstance() const
{
    if (!_factory)
        Exception::raise(InvalidArgumentException,
                         QStringLiteral("class %1 cannot be instantiated by name").arg(_name));
    return _factory();
}

const Method *Class::instanceMethod(Selector sel) const
{
    for (const Class *k = this; k; k = k->_superclass) {
        auto it = k->_instanceMethods.find(sel);
        if (it != k->_instanceMethods.end())
            return &it->second;
    }
    return nullptr;
}

const Method *Class::classMethod(Selector sel) const
{
    for (const Class *k = this; k; k = k->_superclass) {
        auto it = k->_classMethods.find(sel);
        if (it != k->_classMethods.end())
            return &it->second;
    }
    return nullptr;
}

bool Class::conformsToProtocol(const Protocol *p) const
{
    for (const Class *k = this; k; k = k->_superclass)
        for (const Protocol *q : k->_protocols)
            if (q->conformsTo(p))
                return true;
    return false;
}

std::vector<Selector> Class::instanceSelectors() const
{
    std::vector<const Class *> chain;
    // Inserting at the front puts the root class first. A selector overridden lower down appears
    // again for each class that registers it.
    for (const Class *k = this; k; k = k->_superclass)
        chain.insert(chain.begin(), k);
    std::vector<Selector> out;
    for (const Class *k : chain)
        out.insert(out.end(), k->_instanceOrder.begin(), k->_instanceOrder.end());
    return out;
}

const Method *Class::getterForKey(const QString &key) const
{
    auto it = _getters.constFind(key);
    if (it != _getters.constEnd())
        return it.value();
    const Method *m = nullptr;
    if (!key.isEmpty() && !key.contains(u':')) {
        // For "name" this tries "name", then "getName". A candidate that takes arguments or
        // returns nothing is passed over, and the search goes on.
        for (const QString &name : {key, QStringLiteral("get") + capitalized(key)}) {
            const Method *c = instanceMethod(Selector(name));
            if (c && c->argumentCount() == 0 && c->returnType() != 'v') {
                m = c;
                break;
            }
        }
    }
    // A miss is stored as nullptr, so the next request for the key skips the search.
    _getters.insert(key, m);
    return m;
}

const Method *Class::setterForKey(const QString &key) const
{
    auto it = _setters.constFind(key);
    if (it != _setters.constEnd())
        return it.value();
    const Method *m = nullptr;
    if (!key.isEmpty() && !key.contains(u':')) {
        // The key "name" looks for "setName:"; the return type is not checked.
        const Method *c = instanceMethod(Selector(QStringLiteral("set") + capitalized(key) + u':'));
        if (c && c->argumentCount() == 1)
            m = c;
    }
    _setters.insert(key, m);
    return m;
}

void Class::addAlias(const QString &alias)
{
    _aliases.append(alias);
    registerName(this, alias);
}

void Class::addInstanceMethod(Method m)
{
    Selector sel = m.selector;
    // Replacing a method keeps the selector's original place in the order.
    if (_instanceMethods.find(sel) == _instanceMethods.end())
        _instanceOrder.push_back(sel);
    _instanceMethods[sel] = std::move(m);
    // Drops this class's cached answers, since a stored miss would hide the new method.
    _getters.clear();
    _setters.clear();
}

void Class::addClassMethod(Method m)
{
    Selector sel = m.selector;
    _classMethods[sel] = std::move(m);
}

void Class::addProtocol(const Protocol *p)
{
    _protocols.push_back(p);
}

// All descriptors share one class object, named "Class" and made on the first call; it is also its
// own class object.
Class *Class::classObject() const
{
    static Class *meta = [] {
        Class *c = new Class(QStringLiteral("Class"), Object::staticClass(), {});
        registerName(c, c->name());
        registry().all.push_back(c);
        return c;
    }();
    return meta;
}

bool Class::respondsToSelector(Selector sel) const
{
    return classMethod(sel) != nullptr;
}

QByteArray Class::methodSignatureForSelector(Selector sel) const
{
    const Method *m = classMethod(sel);
    return m ? m->types : QByteArray();
}

Argument Class::perform(Selector sel, std::span<const Argument> args)
{
    if (const Method *m = classMethod(sel))
        return m->call(this, args);
    Exception::raise(
        InvalidArgumentException,
        QStringLiteral("+[%1 %2]: unrecognized selector sent to class").arg(_name, sel.string()));
}

void Invocation::invokeWithTarget(Object *target)
{
    if (!target) {
        // A call to nil answers nil or 0, as the platform's messaging did.
        _returnValue = Argument();
        return;
    }
    _returnValue = target->perform(_selector, _arguments);
}

namespace detail {

Class *defineClass(const QString &name, Class *superclass, Class::Factory factory)
{
    auto *c = new Class(name, superclass, std::move(factory));
    registerName(c, name);
    registry().all.push_back(c);
    return c;
}

void registerClassLoader(Class *(*loader)())
{
    // Runs the loader at once. A staticClass made by CORE_DEFINE_CLASS asks for its superclass
    // first, so superclasses are defined before subclasses whatever the registrar order.
    loader();
}

QStringList classRegistrationCollisions()
{
    return registry().collisions;
}

} // namespace detail

} // namespace core
