#pragma once

#include "platform/core/CoreExport.h"

#include "Argument.h"
#include "Object.h"
#include "TypeCodes.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace core {

class Protocol;

// A registered operation: its selector, its type codes (return type first, then one
// per argument) and the function that runs it on a receiver.
struct CORE_EXPORT Method
{
    using Invoker = std::function<Argument(Object *self, std::span<const Argument> args)>;
    Selector selector;
    QByteArray types;
    Invoker invoke;

    [[nodiscard]] char returnType() const { return types.isEmpty() ? 'v' : types.at(0); }
    [[nodiscard]] int argumentCount() const { return int(types.size()) - 1; }
    [[nodiscard]] char argumentType(int i) const { return types.at(i + 1); }
    // Checks the count and converts each argument to the declared type, then invokes.
    Argument call(Object *self, std::span<const Argument> args) const;
};

// The descriptor of a registered class: its name, its superclass, a factory, its
// method tables (instance and class operations) and the protocols it declares.
// Class descriptors live for the whole process; a Class is itself an object, so a
// class can be stored in collections and receive class operations by name.
class CORE_EXPORT Class final : public Object
{
public:
    using Factory = std::function<Id()>;

    Class(const QString &name, Class *superclass, Factory factory);

    // The class registered under this name or one of its aliases; nil when none.
    static Class *named(const QString &name);
    static std::vector<Class *> allClasses();

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] Class *superclass() const { return _superclass; }
    [[nodiscard]] const QStringList &aliases() const { return _aliases; }
    [[nodiscard]] bool isSubclassOfClass(const Class *c) const;
    [[nodiscard]] bool canCreateInstances() const { return bool(_factory); }
    // A new instance made by the registered factory; raises for classes without one.
    [[nodiscard]] Id createInstance() const;

    [[nodiscard]] const Method *instanceMethod(Selector sel) const;
    [[nodiscard]] const Method *classMethod(Selector sel) const;
    [[nodiscard]] bool instancesRespondToSelector(Selector sel) const
    {
        return instanceMethod(sel);
    }
    [[nodiscard]] bool conformsToProtocol(const Protocol *p) const;
    [[nodiscard]] const std::vector<const Protocol *> &protocols() const { return _protocols; }
    // Every selector of the class and its superclasses, in registration order.
    [[nodiscard]] std::vector<Selector> instanceSelectors() const;

    // Cached key-value accessors; nullptr when none is registered.
    [[nodiscard]] const Method *getterForKey(const QString &key) const;
    [[nodiscard]] const Method *setterForKey(const QString &key) const;

    void addAlias(const QString &alias);
    void addInstanceMethod(Method m);
    void addClassMethod(Method m);
    void addProtocol(const Protocol *p);

    // Object: a class answers its class operations by name.
    Class *classObject() const override;
    bool respondsToSelector(Selector sel) const override;
    QByteArray methodSignatureForSelector(Selector sel) const override;
    Argument perform(Selector sel, std::span<const Argument> args = {}) override;
    using Object::perform;
    QString description() const override { return _name; }

private:
    QString _name;
    Class *_superclass = nullptr; // not owned: classes live for the process
    Factory _factory;
    QStringList _aliases;
    std::unordered_map<Selector, Method> _instanceMethods;
    std::unordered_map<Selector, Method> _classMethods;
    std::vector<Selector> _instanceOrder;
    std::vector<const Protocol *> _protocols;
    mutable QHash<QString, const Method *> _getters;
    mutable QHash<QString, const Method *> _setters;
};

// A call in flight: target, selector, arguments and the return value. Proxies and
// responder chains receive unknown calls as an invocation and pass them on.
class CORE_EXPORT Invocation
{
public:
    Invocation(Id target, Selector sel, std::span<const Argument> args)
        : _target(std::move(target)), _selector(sel), _arguments(args.begin(), args.end())
    {
    }
    [[nodiscard]] const Id &target() const { return _target; }
    void setTarget(Id t) { _target = std::move(t); }
    [[nodiscard]] Selector selector() const { return _selector; }
    [[nodiscard]] const std::vector<Argument> &arguments() const { return _arguments; }
    void setArgument(size_t i, Argument a) { _arguments.at(i) = std::move(a); }
    [[nodiscard]] const Argument &returnValue() const { return _returnValue; }
    void setReturnValue(Argument a) { _returnValue = std::move(a); }
    // Sends the call to the target (or to another object) and keeps the result.
    void invoke() { invokeWithTarget(_target.get()); }
    void invokeWithTarget(Object *target);

private:
    Id _target;
    Selector _selector;
    std::vector<Argument> _arguments;
    Argument _returnValue;
};

namespace detail {

CORE_EXPORT Protocol *protocolNamed(const char *name);
// Names registered twice (a collision leaves the first registration in place).
CORE_EXPORT QStringList classRegistrationCollisions();

template <class F> struct FunctionTraits;
template <class R, class... A> struct FunctionTraits<R (*)(A...)>
{
    using Return = R;
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A> struct FunctionTraits<R (C::*)(A...)>
{
    using Return = R;
    using Args = std::tuple<A...>;
};
template <class C, class R, class... A> struct FunctionTraits<R (C::*)(A...) const>
{
    using Return = R;
    using Args = std::tuple<A...>;
};
template <class F> struct FunctionTraits : FunctionTraits<decltype(&F::operator())>
{
};

template <class R, class... A> QByteArray signatureOf()
{
    QByteArray t;
    t.append(TypeCode<R>::code);
    (t.append(TypeCode<A>::code), ...);
    return t;
}

template <class R, class... A, class Fn, size_t... I>
Argument invokeWith(Fn &&fn, std::span<const Argument> args, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>) {
        fn(TypeCode<A>::from(args[I])...);
        return {};
    } else {
        return TypeCode<R>::to(fn(TypeCode<A>::from(args[I])...));
    }
}

template <class T, class R, class Tuple> struct MemberInvoker;
template <class T, class R, class... A> struct MemberInvoker<T, R, std::tuple<A...>>
{
    template <class M> static Method make(Selector sel, M member)
    {
        Method m;
        m.selector = sel;
        m.types = signatureOf<R, A...>();
        m.invoke = [member](Object *self, std::span<const Argument> args) -> Argument {
            T *obj = static_cast<T *>(self);
            return invokeWith<R, A...>(
                [&](auto &&...a) -> decltype(auto) { return (obj->*member)(a...); }, args,
                std::index_sequence_for<A...>{});
        };
        return m;
    }
};

// A lambda whose first parameter is the receiver (T &).
template <class T, class R, class Tuple> struct LambdaInvoker;
template <class T, class R, class Self, class... A>
struct LambdaInvoker<T, R, std::tuple<Self, A...>>
{
    template <class F> static Method make(Selector sel, F fn)
    {
        Method m;
        m.selector = sel;
        m.types = signatureOf<R, A...>();
        m.invoke = [fn](Object *self, std::span<const Argument> args) -> Argument {
            T &obj = *static_cast<T *>(self);
            return invokeWith<R, A...>([&](auto &&...a) -> decltype(auto) { return fn(obj, a...); },
                                       args, std::index_sequence_for<A...>{});
        };
        return m;
    }
};

template <class R, class Tuple> struct StaticInvoker;
template <class R, class... A> struct StaticInvoker<R, std::tuple<A...>>
{
    template <class F> static Method make(Selector sel, F fn)
    {
        Method m;
        m.selector = sel;
        m.types = signatureOf<R, A...>();
        m.invoke = [fn](Object *, std::span<const Argument> args) -> Argument {
            return invokeWith<R, A...>(fn, args, std::index_sequence_for<A...>{});
        };
        return m;
    }
};

} // namespace detail

// Fills a class descriptor at registration: aliases, operations and protocols.
template <class T> class ClassBuilder
{
public:
    explicit ClassBuilder(Class *c) : _class(c) {}
    [[nodiscard]] Class *classObject() const { return _class; }

    ClassBuilder &alias(const QString &name)
    {
        _class->addAlias(name);
        return *this;
    }
    // A member function of T (or of a base of T).
    template <class M>
    requires std::is_member_function_pointer_v<M> ClassBuilder &method(const char *sel, M member)
    {
        using Traits = detail::FunctionTraits<M>;
        _class->addInstanceMethod(
            detail::MemberInvoker<T, typename Traits::Return, typename Traits::Args>::make(
                Selector(sel), member));
        return *this;
    }
    // A lambda taking the receiver as `T &` first.
    template <class F>
    requires(!std::is_member_function_pointer_v<F>) ClassBuilder &method(const char *sel, F fn)
    {
        using Traits = detail::FunctionTraits<F>;
        _class->addInstanceMethod(
            detail::LambdaInvoker<T, typename Traits::Return, typename Traits::Args>::make(
                Selector(sel), fn));
        return *this;
    }
    // A class operation: a free function or lambda without receiver.
    template <class F> ClassBuilder &classMethod(const char *sel, F fn)
    {
        using Traits = detail::FunctionTraits<F>;
        _class->addClassMethod(
            detail::StaticInvoker<typename Traits::Return, typename Traits::Args>::make(
                Selector(sel), fn));
        return *this;
    }
    // A readable key ("name") and, when a setter is given, its writer ("setName:").
    template <class G> ClassBuilder &property(const char *key, G getter)
    {
        return method(key, getter);
    }
    template <class G, class S> ClassBuilder &property(const char *key, G getter, S setter)
    {
        method(key, getter);
        QByteArray name(key);
        QByteArray setterName = "set" + name.left(1).toUpper() + name.mid(1) + ":";
        return method(setterName.constData(), setter);
    }
    ClassBuilder &conformsTo(const Protocol *p)
    {
        _class->addProtocol(p);
        return *this;
    }
    ClassBuilder &conformsTo(const char *protocolName)
    {
        _class->addProtocol(detail::protocolNamed(protocolName));
        return *this;
    }

private:
    Class *_class; // not owned: classes live for the process
};

namespace detail {
CORE_EXPORT Class *defineClass(const QString &name, Class *superclass, Class::Factory factory);
CORE_EXPORT void registerClassLoader(Class *(*loader)());

template <class T> Class::Factory factoryFor()
{
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        return [] { return Id(new T()); };
    else
        return {};
}
} // namespace detail

template <class T>
Class *defineClass(const char *name, Class *superclass, void (*setup)(ClassBuilder<T> &))
{
    Class *c = detail::defineClass(QString::fromUtf8(name), superclass, detail::factoryFor<T>());
    ClassBuilder<T> b(c);
    if (setup)
        setup(b);
    return c;
}

// Registers a class when its library is loaded (static registrar).
struct CORE_EXPORT ClassRegistrar
{
    explicit ClassRegistrar(Class *(*loader)()) { detail::registerClassLoader(loader); }
};

} // namespace core

// Defines the descriptor of a class declared with CORE_OBJECT, registers it at load and
// opens the body of its set-up function, which receives `c`, a ClassBuilder<Cls>.
//   CORE_DEFINE_CLASS(FBEntity, core::Object, "FBEntity") { c.method("name", &FBEntity::name); }
#define CORE_DEFINE_CLASS(Cls, Super, Name)                                                        \
    static void Cls##_classSetup_(core::ClassBuilder<Cls> &c);                                     \
    core::Class *Cls::staticClass()                                                                \
    {                                                                                              \
        static core::Class *cls =                                                                  \
            core::defineClass<Cls>(Name, Super::staticClass(), &Cls##_classSetup_);                \
        return cls;                                                                                \
    }                                                                                              \
    core::Class *Cls::classObject() const                                                          \
    {                                                                                              \
        return staticClass();                                                                      \
    }                                                                                              \
    namespace {                                                                                    \
    const core::ClassRegistrar Cls##_registrar_{&Cls::staticClass};                                \
    }                                                                                              \
    static void Cls##_classSetup_([[maybe_unused]] core::ClassBuilder<Cls> &c)
