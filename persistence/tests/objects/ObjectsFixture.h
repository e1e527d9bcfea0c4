#pragma once

#include <persistence/context/FBEditingContext.h>
#include <persistence/testing/ObjectsLibrary.h>
#include <persistence/fetching/FBFetchSpecification.h>
#include <persistence/objects/FBGlobalID.h>
#include <persistence/foundation/FBArrayExtension.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/foundation/Keelstone.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/events/Notification.h>
#include <platform/core/events/NotificationCenter.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/Set.h>
#include <platform/core/values/String.h>

#include <QHash>
#include <QStringList>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

#include <vector>

namespace objectstest {

using namespace keelstone;
using core::Id;
using core::Ref;

// A stored object with the given values, made without context; its values count as loaded.
inline Ref<FBObject> make(const Ref<FBEntity> &e,
                          std::initializer_list<std::pair<QString, Id>> values)
{
    auto o = FBObject::createObjectForEntity(e);
    for (const auto &[k, v] : values)
        o->valueDic()->setObjectForKey(v, k);
    o->setValid();
    return o;
}

// The same object entered in the context as a fetch enters it.
inline Ref<FBObject> fetched(FBEditingContext &context, const Ref<FBEntity> &e,
                             std::initializer_list<std::pair<QString, Id>> values)
{
    auto o = make(e, values);
    context.recordObject(o);
    return o;
}

// An editing context whose "database" is a list of stored objects per entity: fetches
// answer those the qualifier accepts, and a re-read delivers the row kept for the object.
// Records what was asked of it.
class TestContext : public FBEditingContext
{
public:
    explicit TestContext(const Ref<FBModel> &model) : FBEditingContext(model) {}

    Ref<core::Array>
    objectsWithFetchSpecification(const Ref<FBFetchSpecification> &fetchSpec) override
    {
        fetches.push_back(fetchSpec);
        std::vector<Id> out;
        if (!fetchSpec)
            return core::Array::with(out);
        for (const Ref<FBObject> &o : stored.value(fetchSpec->entityName()))
            if (!fetchSpec->qualifier() || fetchSpec->qualifier()->evaluateWithObject(o))
                out.push_back(o);
        return core::Array::with(out);
    }
    void validateAttributesOfObject(FBObject &object) override
    {
        ++rereads;
        const auto it = rows.constFind(object.entity()->name());
        if (it == rows.constEnd())
            return;
        std::vector<Id> values;
        std::vector<Ref<FBAttribute>> attributes;
        for (const auto &e : *it.value()) {
            attributes.push_back(object.entity()->attributeNamed(core::textOf(e.key)));
            values.push_back(e.value);
        }
        object.setValuesForAttributes(values, attributes);
    }
    void setPrivilegesForObject(std::uint32_t mask, FBObject &object) override
    {
        privileges.append(QStringLiteral("%1 %2").arg(mask).arg(object.entity()->name()));
        FBEditingContext::setPrivilegesForObject(mask, object);
    }

    QHash<QString, std::vector<Ref<FBObject>>> stored;
    QHash<QString, Ref<core::Dictionary>> rows;
    std::vector<Ref<FBFetchSpecification>> fetches;
    QStringList privileges;
    int rereads = 0;
};

// A test context made on the heap (its objects hold it) and shut down at the end of the
// scope, which breaks the cycles between it and its objects.
class ContextScope
{
public:
    explicit ContextScope(const Ref<FBModel> &model) : _context(core::make<TestContext>(model)) {}
    ~ContextScope() { _context->shutdown(); }
    ContextScope(const ContextScope &) = delete;
    ContextScope &operator=(const ContextScope &) = delete;

    TestContext *operator->() const { return _context.get(); }
    TestContext &operator*() const { return *_context; }
    TestContext *get() const { return _context.get(); }
    const Ref<TestContext> &ref() const { return _context; }

private:
    Ref<TestContext> _context;
};

// Counts the change notifications of stored objects while it lives.
class ChangeCounter
{
public:
    ChangeCounter()
    {
        core::NotificationCenter::defaultCenter()->addObserver(
            this, QStringLiteral("FBObjectDidChangeNotification"), nullptr,
            [this](const Ref<core::Notification> &n) {
                names.append(core::textOf(n->userInfo()->objectForKey("propertyName")));
                objects.push_back(n->object());
            });
    }
    ~ChangeCounter() { core::NotificationCenter::defaultCenter()->removeObserver(this); }
    ChangeCounter(const ChangeCounter &) = delete;
    ChangeCounter &operator=(const ChangeCounter &) = delete;

    QStringList names;
    std::vector<Id> objects;
};

// Collects what the error manager shows while it lives.
class ShownMessages
{
public:
    ShownMessages()
    {
        Keelstone::initialize_Keelstone();
        FBErrorManager::setRaiseImmediately(true);
        _old = FBErrorManager::setOutput([](const QString &m) { lines().append(m); });
        lines().clear();
    }
    ~ShownMessages() { FBErrorManager::setOutput(_old); }
    ShownMessages(const ShownMessages &) = delete;
    ShownMessages &operator=(const ShownMessages &) = delete;

    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }

private:
    FBErrorManager::Output _old;
};

} // namespace objectstest
