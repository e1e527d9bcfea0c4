#include "FBEntityRoleExtension.h"

#include <persistence/model/FBEntity.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace modelry {

void setRoleModeForRole(keelstone::FBEntity &entity, int mode, const QString &roleName)
{
    // Copies: the entity's dictionaries may be shared with other entities or a reader.
    auto info = entity.userInfo()
                    ? core::cast<core::MutableDictionary>(entity.userInfo()->mutableCopy())
                    : core::make<core::MutableDictionary>();
    auto old = core::cast<core::Dictionary>(info->objectForKey(QStringLiteral("roles")));
    auto roles = old ? core::cast<core::MutableDictionary>(old->mutableCopy())
                     : core::make<core::MutableDictionary>();
    roles->setObjectForKey(core::str(QString::number(mode)), roleName);
    info->setObjectForKey(roles, QStringLiteral("roles"));
    entity.setUserInfo(info);
}

namespace {

// The entity's operation by name, for the stored objects' role operations.
core::Class *addEntityOperations()
{
    core::Class *c = keelstone::FBEntity::staticClass();
    core::ClassBuilder<keelstone::FBEntity>(c).method(
        "setRoleMode:forRole:", [](keelstone::FBEntity &entity, int mode, const QString &role) {
            setRoleModeForRole(entity, mode, role);
        });
    return c;
}

const core::ClassRegistrar entityOperations{&addEntityOperations};

} // namespace

} // namespace modelry
