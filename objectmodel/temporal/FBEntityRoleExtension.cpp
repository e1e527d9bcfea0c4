/*
 * Keeps role modes in an entity's userInfo and answers them with inheritance from parent entities.
 * Writing replaces the userInfo of the one entity given, while reading walks up parentEntity()
 * until some entity yields a usable number. Both functions are also registered under selectors on
 * FBEntity, so that they can be performed by name.
 */
#include "FBEntityRoleExtension.h"

#include <persistence/model/FBEntity.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QLocale>

namespace modelry {

void setRoleModeForRole(keelstone::FBEntity &entity, int mode, const QString &roleName)
{
    // Copies: the entity's dictionaries may be shared with other entities or a reader.
    auto info = entity.userInfo()
                    ? core::cast<core::MutableDictionary>(entity.userInfo()->mutableCopy())
                    : core::make<core::MutableDictionary>();
    // The nested dictionary gets a copy of its own, so that one obtained earlier from userInfo
    // keeps its entries.
    auto old = core::cast<core::Dictionary>(info->objectForKey(QStringLiteral("roles")));
    auto roles = old ? core::cast<core::MutableDictionary>(old->mutableCopy())
                     : core::make<core::MutableDictionary>();
    roles->setObjectForKey(core::str(QString::number(mode)), roleName);
    info->setObjectForKey(roles, QStringLiteral("roles"));
    entity.setUserInfo(info);
}

int roleModeForRole(const keelstone::FBEntity &entity, const QString &roleName)
{
    for (const keelstone::FBEntity *e = &entity; e; e = e->parentEntity()) {
        const auto info = e->userInfo();
        const auto roles =
            info ? core::cast<core::Dictionary>(info->objectForKey(QStringLiteral("roles")))
                 : nullptr;
        const core::Id mode = roles ? roles->objectForKey(roleName) : nullptr;
        // With no entry here and Author = 1 on the parent, the next round answers 1.
        if (!mode)
            continue;
        bool ok = false;
        // Text that does not parse as an int counts as unrecorded: the search goes on to the
        // parent instead of answering 0.
        const int value = QLocale::c().toInt(core::textOf(mode), &ok);
        if (ok)
            return value;
    }
    return -1;
}

namespace {

// The entity's operations by name, as the other role operations of the library are.
core::Class *addEntityOperations()
{
    core::Class *c = keelstone::FBEntity::staticClass();
    core::ClassBuilder<keelstone::FBEntity>(c)
        .method("setRoleMode:forRole:",
                [](keelstone::FBEntity &entity, int mode, const QString &role) {
                    setRoleModeForRole(entity, mode, role);
                })
        .method("roleModeForRole:", [](keelstone::FBEntity &entity, const QString &role) {
            return roleModeForRole(entity, role);
        });
    return c;
}

const core::ClassRegistrar entityOperations{&addEntityOperations};

} // namespace

} // namespace modelry
