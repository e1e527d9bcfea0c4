// Every class the object model names resolves to a registered stored-object class of the
// library, so that no row of the document model reads as a plain stored object by mistake.
#include <document/testing/DocumentDatabase.h>

#include <objectmodel/model/OBClass.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>

#include <platform/core/runtime/Class.h>

#include <tests/support/Printers.h>

#include <gtest/gtest.h>

// Classes of the model whose own class comes with a later part of the library; until then
// their rows are plain stored objects. Remove a name when its class lands.
const QStringList Pending = {"Category"};

TEST(Registry, EveryClassOfTheObjectModelResolves)
{
    auto obmodel = documenttesting::documentObjectModel();
    ASSERT_TRUE(obmodel.ok()) << obmodel.error().toStdString();
    const auto model = documenttesting::documentDatabaseModel();
    core::Class *stored = keelstone::FBObject::staticClass();
    auto classes = core::MutableDictionary::with();
    obmodel.value()->collectSubClasses(*classes);
    int resolved = 0;
    for (const auto &entry : *classes) {
        const QString name = core::textOf(entry.key);
        const auto entity = model->entityNamed(name);
        if (!entity) // a role class: its attributes live on a link entity
            continue;
        core::Class *cls = core::Class::named(name);
        if (Pending.contains(name)) {
            EXPECT_TRUE(!cls || cls->isSubclassOfClass(stored)) << name.toStdString();
            continue;
        }
        ASSERT_TRUE(cls) << name.toStdString() << " is not registered";
        EXPECT_TRUE(cls->isSubclassOfClass(stored) && cls->canCreateInstances())
            << name.toStdString();
        EXPECT_EQ(entity->objectClass(), cls) << name.toStdString();
        ++resolved;
    }
    EXPECT_GE(resolved, 15);
    // The value classes the attributes name.
    for (const auto &entity : model->entities())
        for (const auto &attribute : entity->attributes())
            EXPECT_TRUE(core::Class::named(attribute->valueClassName()))
                << entity->name().toStdString() << "." << attribute->name().toStdString();
    EXPECT_TRUE(core::detail::classRegistrationCollisions().isEmpty());
}
