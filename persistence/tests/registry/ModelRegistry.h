#pragma once

// Checks that everything a model names by text reaches a registered class or operation:
// the classes of its stored objects, the value classes of its attributes with their
// initialisers and conversion operations, and the operations of its actions and values.
// A model from the system's own resources that names something unregistered fails here,
// not when a user's row reads as nothing or an action is dropped.
#include <tests/support/Printers.h>

#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>

#include <platform/core/runtime/Class.h>

#include <gtest/gtest.h>

namespace registrytest {

inline void expectSelectorOf(core::Class *cls, const QString &selector, const QString &where)
{
    EXPECT_TRUE(cls && cls->instanceMethod(core::Selector(selector)))
        << where.toStdString() << ": " << (cls ? cls->name() : QString()).toStdString()
        << " has no operation " << selector.toStdString();
}

inline void expectModelResolves(const keelstone::FBModel &model)
{
    for (const auto &entity : model.entities()) {
        const QString where = entity->name();
        core::Class *objects = core::Class::named(entity->className());
        EXPECT_TRUE(objects && objects->canCreateInstances())
            << where.toStdString() << ": class " << entity->className().toStdString();
        for (const auto &attribute : entity->attributes()) {
            const QString at = where + u'.' + attribute->name();
            core::Class *value = core::Class::named(attribute->valueClassName());
            EXPECT_TRUE(value) << at.toStdString() << ": value class "
                               << attribute->valueClassName().toStdString();
            if (!attribute->valueFactoryMethodName().isEmpty())
                expectSelectorOf(value, attribute->valueFactoryMethodName(), at);
            if (!attribute->adaptorValueConversionMethodName().isEmpty())
                expectSelectorOf(value, attribute->adaptorValueConversionMethodName(), at);
        }
        for (const auto &action : entity->actions())
            expectSelectorOf(entity->objectClass(), action->selector(),
                             where + u'.' + action->name());
        for (const auto &value : entity->values())
            expectSelectorOf(entity->objectClass(), value->selector(),
                             where + u'.' + value->name());
    }
}

} // namespace registrytest
