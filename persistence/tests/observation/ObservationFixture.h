#pragma once

// Observers that write down what they hear; the live tests' library and contexts.
#include <persistence/testing/ContextFixture.h>

#include <persistence/observation/FBDelayedObserver.h>
#include <persistence/observation/FBDisplayGroup.h>
#include <persistence/observation/FBObserverCenter.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/events/RunLoop.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <tests/support/Printers.h>

#include <QDeadlineTimer>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace observationtest {

using namespace keelstone;
using core::Id;
using core::Ref;

using contexttest::endOfEvent;
using contexttest::Posts;

// Texts by their text, stored objects by their "name" (else "title"), anything else by its
// class.
inline QString nameOf(const Id &object)
{
    if (core::cast<core::String>(object))
        return core::textOf(object);
    if (auto stored = core::cast<FBObject>(object)) {
        const Id name = stored->valueForKey("name");
        return core::textOf(name ? name : stored->valueForKey("title"));
    }
    return object ? object->className() : QStringLiteral("nil");
}

// Every announcement as "will <object> <mask>" or "did <object> <mask>" ("-" without a
// mask), objects named by their text (or class). Can veto display-group selection changes.
class Recorder : public core::Object, public FBObserving
{
public:
    void objectWillChangeMask(const Id &object, const Ref<core::Number> &mask) override
    {
        heard << QStringLiteral("will %1 %2").arg(nameOf(object), maskText(mask));
    }
    void objectDidChangeMask(const Id &object, const Ref<core::Number> &mask) override
    {
        heard << QStringLiteral("did %1 %2").arg(nameOf(object), maskText(mask));
    }
    void objectWillChange(const Id &object) override
    {
        heard << QStringLiteral("will %1 plain").arg(nameOf(object));
    }
    std::optional<bool> shouldDisplayGroupChangeSelection(FBDisplayGroup &) override
    {
        ++asked;
        return answer;
    }

    QStringList heard;
    std::optional<bool> answer; // nullopt: does not answer the veto question
    int asked = 0;

private:
    static QString maskText(const Ref<core::Number> &mask)
    {
        return mask ? QString::number(mask->unsignedLongLongValue()) : QStringLiteral("-");
    }
};

// A delayed observer that writes down each refresh: the changed objects with their masks.
class Refreshes : public FBDelayedObserver
{
public:
    void subjectChanged() override
    {
        QStringList burst;
        const Ref<core::Array> changed = changedObjects();
        for (const Id &o : changed->items())
            burst << QStringLiteral("%1:%2").arg(nameOf(o)).arg(notificationMaskForObject(o.get()));
        refreshes << burst.join(u' ');
    }
    QStringList refreshes;
};

// Registered with the observer center for the scope's life.
class Observing
{
public:
    Observing(const Id &observer, const Id &object) : _observer(observer), _object(object)
    {
        FBObserverCenter::addObserverForObject(observer, object);
    }
    ~Observing() { FBObserverCenter::removeObserverForObject(_observer.get(), _object.get()); }
    Observing(const Observing &) = delete;
    Observing &operator=(const Observing &) = delete;

private:
    Id _observer;
    Id _object;
};

inline Ref<core::Array> positions(std::initializer_list<int> list)
{
    std::vector<Id> out;
    for (int p : list)
        out.push_back(core::num(p));
    return core::Array::with(std::move(out));
}

inline QList<int> positionsOf(const Ref<core::Array> &array)
{
    QList<int> out;
    for (const Id &n : array->items())
        out << core::cast<core::Number>(n)->intValue();
    return out;
}

inline QStringList textsOf(const Ref<core::Array> &array)
{
    QStringList out;
    if (array)
        for (const Id &o : array->items())
            out << nameOf(o);
    return out;
}

} // namespace observationtest
