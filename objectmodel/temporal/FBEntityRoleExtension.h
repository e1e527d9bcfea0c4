#pragma once

#include <objectmodel/ModelryExport.h>

#include <QString>

namespace keelstone {
class FBEntity;
}

namespace modelry {

// The role modes an entity records for the roles of its class, in userInfo "roles":
// role name -> mode as decimal text. The stored objects' role operations read them.

// Records the mode, making the "roles" dictionary when the entity has none; the other
// userInfo entries stay.
MODELRY_EXPORT void setRoleModeForRole(keelstone::FBEntity &entity, int mode,
                                       const QString &roleName);
// The mode the entity records for the role, else its parent entity's answer, and so on
// up; -1 when no entity up the chain records the role.
[[nodiscard]] MODELRY_EXPORT int roleModeForRole(const keelstone::FBEntity &entity,
                                                 const QString &roleName);

} // namespace modelry
