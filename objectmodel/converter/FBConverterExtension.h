#pragma once

#include <objectmodel/ModelryExport.h>

#include <platform/core/values/Dictionary.h>

#include <QString>

#include <cstdint>
#include <vector>

namespace keelstone {
class FBAttribute;
class FBEditingContext;
class FBEntity;
class FBModel;
} // namespace keelstone

namespace modelry {

class OBAttribute;
class OBClass;

// What the converter adds to the database model's classes, as functions that take the
// receiver first. They use the framework's public operations only.

// Every entity gets userInfo "kind" = "meta".
MODELRY_EXPORT void makeAllEntitiesMeta(keelstone::FBModel &model);
// The entities that are neither meta nor view entities, in the model's order.
[[nodiscard]] MODELRY_EXPORT std::vector<core::Ref<keelstone::FBEntity>>
nonMetaAndNonViewEntities(const keelstone::FBModel &model);

// The entity of a class: named after it, table name upper-cased, keyed after its root.
[[nodiscard]] MODELRY_EXPORT core::Ref<keelstone::FBEntity> initEntityWithClass(const OBClass &c);
// An entity of that name, table name upper-cased; with a key named after it when asked.
[[nodiscard]] MODELRY_EXPORT core::Ref<keelstone::FBEntity>
initEntityWithNameCreatePrimaryKey(const QString &name, bool createPrimaryKey = true);
[[nodiscard]] MODELRY_EXPORT bool isMetaEntity(const keelstone::FBEntity &entity);
// A key towards the destination: its name lower-cased + "Id", "_" appended while the
// entity has an attribute of that name.
MODELRY_EXPORT core::Ref<keelstone::FBAttribute>
addForeignKeyForEntity(keelstone::FBEntity &entity, const keelstone::FBEntity &destination);
// The key of a to-one attribute: its name lower-cased + "Id".
MODELRY_EXPORT core::Ref<keelstone::FBAttribute>
addForeignForAttribute(keelstone::FBEntity &entity, const OBAttribute &attribute);
// An attribute of the key type, column upper-cased.
MODELRY_EXPORT core::Ref<keelstone::FBAttribute> addForeignKeyWithName(keelstone::FBEntity &entity,
                                                                       const QString &name);
// A column of a base type: column upper-cased, declared by the type's details; a width
// other than 0 overrides the table's.
MODELRY_EXPORT core::Ref<keelstone::FBAttribute>
addAttributeWithNameTypeAllowsNullWidth(keelstone::FBEntity &entity, const QString &name,
                                        const QString &type, bool allowsNull = true,
                                        std::uint32_t width = 0);

// Declares the attribute by a base type's details: type, value class and conversions;
// width, precision and scale where the column type takes them; "format" and "alignment"
// into its userInfo.
MODELRY_EXPORT void setTypeInfo(keelstone::FBAttribute &attribute,
                                const core::Ref<core::Dictionary> &details);

// The identifier of the database the context works on: read once from the "_Model_" row
// named "_SYSTEM" and kept in the context. Raises the internal-inconsistency exception
// "FBEditingContext could not determine databaseident!" when there is no such row or it
// holds no identifier. Also registered as the context's operation "databaseIdent".
[[nodiscard]] MODELRY_EXPORT QString databaseIdent(keelstone::FBEditingContext &context);

} // namespace modelry
