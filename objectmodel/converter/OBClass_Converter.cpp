// What the converter asks of a class of the object model.
#include <objectmodel/model/OBClass.h>

#include "OBModelConverter.h"

#include <objectmodel/model/OBAttribute.h>

#include <algorithm>

namespace modelry {

// Goes depth first and adds each class before its own children, because addSubClass() and
// addRole() look up the parent's entity by name and use it at once.
void OBClass::addChildren(OBModelConverter &target) const
{
    for (const auto &sub : subClasses()) {
        target.addSubClass(*sub);
        sub->addChildren(target);
    }
    for (const auto &role : roles()) {
        target.addRole(*role);
        role->addChildren(target);
    }
}

// Own attributes come first, then sub-classes, then roles. The pointers are borrowed from the
// object model and valid only while it lives.
std::vector<OBClass *> OBClass::manyToManyRoles() const
{
    std::vector<OBClass *> found;
    // Skips attributes without a role class and keeps only the first occurrence of a role that
    // several attributes share.
    auto note = [&found](OBClass *role) {
        if (role && std::find(found.begin(), found.end(), role) == found.end())
            found.push_back(role);
    };
    for (const auto &a : _attributes)
        note(a->role());
    for (const auto &child : subClasses())
        for (OBClass *role : child->manyToManyRoles())
            note(role);
    for (const auto &child : roles())
        for (OBClass *role : child->manyToManyRoles())
            note(role);
    return found;
}

} // namespace modelry
