#pragma once

#include "ObjectsFixture.h"

#include <persistence/objects/FBChangePropertyRule.h>
#include <persistence/objects/FBDeleteObjectRule.h>

namespace objectstest {

// A stored-object class made by the entity's class name "TestDocument": a derived value
// ("summary"), a setter for a key that is no property ("setNickname:"), and the rules a
// test gives it.
class TestDocument : public FBObject
{
    CORE_OBJECT(TestDocument)
public:
    QString summary()
    {
        return core::textOf(valueForKey("title")) + u'/' + core::textOf(valueForKey("size"));
    }
    void setNickname(const QString &name) { nickname = name; }
    std::vector<Ref<FBChangePropertyRule>> changePropertyRules() const override
    {
        return changeRules();
    }
    std::vector<Ref<FBDeleteObjectRule>> deleteObjectRules() const override
    {
        return deleteRules();
    }

    static std::vector<Ref<FBChangePropertyRule>> &changeRules()
    {
        static std::vector<Ref<FBChangePropertyRule>> r;
        return r;
    }
    static std::vector<Ref<FBDeleteObjectRule>> &deleteRules()
    {
        static std::vector<Ref<FBDeleteObjectRule>> r;
        return r;
    }

    QString nickname;
};

// A class that also answers the time-versioned values of the object-model converter.
class HistoryObject : public FBObject
{
    CORE_OBJECT(HistoryObject)
public:
    Id valueForKeyAtTime(const QString &key, const Id &date)
    {
        asked.append(key);
        lastDate = date;
        return core::str(QStringLiteral("then"));
    }
    void setHistoryAttributeFromDic(const Ref<core::Dictionary> &entry)
    {
        recorded.push_back(entry);
    }

    QStringList asked;
    Id lastDate;
    std::vector<Ref<core::Dictionary>> recorded;
};

// A note that allows its deletion when asked first and refuses it afterwards, as a
// deletion can fail after the check passed (in a cascade, say).
class FickleNote : public FBObject
{
    CORE_OBJECT(FickleNote)
public:
    bool shouldDelete() override { return asks++ == 0; }
    int asks = 0;
};

} // namespace objectstest
