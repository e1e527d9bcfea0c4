#include "ModelRegistry.h"

#include <persistence/model/FrontBaseTypes.h>
#include <persistence/foundation/Keelstone.h>
#include <persistence/objects/FBObject.h>
#include <persistence/qualifiers/FBQualifier.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

using namespace keelstone;

// The framework's own model resource names only registered classes and operations.
TEST(Registry, TheMetaModelResolves)
{
    Keelstone::initialize_Keelstone();
    auto meta = FBModel::initWithModelName(QStringLiteral("Meta"));
    ASSERT_TRUE(meta);
    registrytest::expectModelResolves(*meta);
}

// Each column type's value class makes values, each qualifier operator reaches a
// comparison that every object answers, and the entity action of sub-classes is there.
TEST(Registry, TheFixedTablesResolve)
{
    for (const QString &type : FrontBaseTypes::externalTypes()) {
        const QString valueClass = FrontBaseTypes::valueClassForType(type);
        core::Class *cls = core::Class::named(valueClass);
        EXPECT_TRUE(cls && cls->canCreateInstances())
            << type.toStdString() << ": " << valueClass.toStdString();
    }
    auto operators = FBQualifier::selectorDic();
    const auto keys = operators->allKeys();
    for (const core::Id &op : *keys)
        registrytest::expectSelectorOf(core::Object::staticClass(),
                                       operators->stringForKey(core::textOf(op.get())),
                                       core::textOf(op.get()));
    // The entity action that makes an object gain the rows of a sub-entity.
    registrytest::expectSelectorOf(FBObject::staticClass(), QStringLiteral("become:"),
                                   QStringLiteral("sub-class actions"));
}
