#pragma once

#include <persistence/model/FBAction.h>
#include <persistence/model/FBValue.h>
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

#include <vector>

// The pieces the converter builds entities from.

namespace modelry::detail {

// Keys are never null: the server makes a key column NOT NULL, and the model says so too.
inline void setPrimaryKey(keelstone::FBEntity &entity,
                          const std::vector<core::Ref<keelstone::FBAttribute>> &keys)
{
    for (const auto &key : keys)
        key->setAllowsNull(false);
    entity.setPrimaryKeyAttributes(core::Array::withRefs(keys));
}

// A relationship of one inner join, added to the source entity.
inline core::Ref<keelstone::FBRelationship> relate(keelstone::FBEntity &source, const QString &name,
                                                   const core::Ref<keelstone::FBAttribute> &from,
                                                   const core::Ref<keelstone::FBAttribute> &to,
                                                   bool toMany, keelstone::FBDeleteRule rule,
                                                   bool owns, bool mandatory = false)
{
    auto r = core::make<keelstone::FBRelationship>();
    r->setName(name);
    r->addJoin(keelstone::FBJoin::initWithSourceAttributeDestinationAttribute(from, to));
    r->setToMany(toMany);
    r->setJoinSemantic(keelstone::FBInnerJoin);
    r->setIsMandatory(mandatory);
    r->setDeleteRule(rule);
    r->setOwnsDestination(owns);
    source.addRelationship(r);
    return r;
}

// A relationship flattened along a path of relationship names, added to the source.
inline void flatten(keelstone::FBEntity &source, const QString &name, const QString &definition,
                    keelstone::FBDeleteRule rule, bool owns)
{
    auto r = core::make<keelstone::FBRelationship>();
    r->setName(name);
    r->setDeleteRule(rule);
    r->setOwnsDestination(owns);
    source.addRelationship(r);
    r->setDefinition(definition);
}

// An action or a value whose fixed argument sits at `index`.
template <class Operation>
void addOperation(keelstone::FBEntity &entity, const QString &name, const char *selector,
                  const QString &argument, int index = 0)
{
    auto operation = core::make<Operation>();
    operation->setName(name);
    operation->setSelector(QString::fromLatin1(selector));
    operation->setArgumentAtIndex(core::str(argument), index);
    if constexpr (std::is_same_v<Operation, keelstone::FBAction>)
        entity.addAction(operation);
    else
        entity.addValue(operation);
}

} // namespace modelry::detail
