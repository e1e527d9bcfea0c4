#pragma once

// The model builders every Keelstone test and bench builds its models with: each fixture
// names its own conventions (column names, key attributes, class names) on top of these.
#include <persistence/model/FBAttribute.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBJoin.h>
#include <persistence/model/FBModel.h>
#include <persistence/model/FBRelationship.h>

#include <platform/core/values/Array.h>

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace keelstone::testkit {

using Joins = std::initializer_list<std::pair<QString, QString>>;

// An attribute of the column, added to the entity when one is given.
inline core::Ref<FBAttribute> attribute(const QString &name, const QString &column,
                                        const QString &type = QStringLiteral("INTEGER"),
                                        unsigned width = 0, FBEntity *entity = nullptr)
{
    auto a = core::make<FBAttribute>();
    a->setName(name);
    a->setColumnName(column);
    a->setExternalType(type);
    a->setWidth(width);
    if (entity)
        entity->addAttribute(a);
    return a;
}

// An entity of the table, added to the model when one is given.
inline core::Ref<FBEntity> entity(const QString &name, const QString &table,
                                  const QString &className, FBModel *model = nullptr)
{
    auto e = core::make<FBEntity>();
    e->setName(name);
    e->setClassName(className);
    e->setExternalName(table);
    if (model)
        model->addEntity(e);
    return e;
}

// The entity's key, in the order named; with notNull the key attributes allow no null.
inline void keyedBy(FBEntity &e, const QStringList &names, bool notNull)
{
    std::vector<core::Id> keys;
    for (const QString &n : names) {
        auto a = e.attributeNamed(n);
        if (notNull)
            a->setAllowsNull(false);
        keys.push_back(a);
    }
    e.setPrimaryKeyAttributes(core::Array::with(keys));
}

// A relationship joining source to destination attributes (found through the parents),
// added to its source entity.
inline core::Ref<FBRelationship> relationship(const core::Ref<FBEntity> &from, const QString &name,
                                              const core::Ref<FBEntity> &to, Joins joins,
                                              bool toMany)
{
    auto r = core::make<FBRelationship>();
    r->setName(name);
    r->setToMany(toMany);
    for (const auto &[source, destination] : joins)
        r->addJoin(FBJoin::initWithSourceAttributeDestinationAttribute(
            from->findAttributeNamed(source), to->findAttributeNamed(destination)));
    from->addRelationship(r);
    return r;
}

// A relationship flattened over a path of relationships, added to its source entity.
inline core::Ref<FBRelationship> flattened(const core::Ref<FBEntity> &from, const QString &name,
                                           const QString &definition)
{
    auto r = core::make<FBRelationship>();
    r->setName(name);
    from->addRelationship(r);
    r->setDefinition(definition);
    return r;
}

} // namespace keelstone::testkit
