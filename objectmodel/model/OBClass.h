#pragma once

#include <objectmodel/ModelryExport.h>

#include "OBAttributeCategory.h"

#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <functional>
#include <vector>

namespace modelry {

class OBAttribute;
class OBModel;
class OBModelConverter;

// A class of the object model: a root class (held by the model), a sub-class (held by
// its super class) or a role (held by its parent class). Owns its attributes, its
// sub-classes and its roles, and clears their back references when it goes away.
// Children enumerate in the order they were added. Simple names are unique within one
// model: they name the entities of the database model.
class MODELRY_EXPORT OBClass : public core::Object
{
    CORE_OBJECT(OBClass)
public:
    OBClass();
    ~OBClass() override;

    // Reads a class dictionary. Attributes that do not resolve yet are appended to
    // `postpone` as {"class": the class, "attributeDic": the dictionary}. Raises as
    // OBModel::setPropertyList does.
    static core::Ref<OBClass>
    initWithPropertyListPostponeModel(const core::Ref<core::Dictionary> &propertyList,
                                      const core::Ref<core::MutableArray> &postpone,
                                      const OBModel *model);
    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;

    [[nodiscard]] const QString &name() const { return _name; }
    // Moves the entry under which the owner keeps the class first.
    void setName(const QString &name);
    void renameChildFromTo(const QString &oldName, const QString &newName);
    // The sub-class of that name, else the role, else nil.
    [[nodiscard]] core::Ref<OBClass> childWithName(const QString &name) const;
    // nil for a null path; otherwise down through children, one name per step.
    [[nodiscard]] core::Ref<OBClass> classWithPath(const QString &path) const;
    // The names from the root class down to this one, joined by ".".
    [[nodiscard]] QString path() const;
    // The super class, else the parent class; nil for a root class.
    [[nodiscard]] OBClass *parent() const;
    // Up through super classes; a role is its own root.
    [[nodiscard]] OBClass *root();

    void addSubClass(const core::Ref<OBClass> &subClass);
    void addRole(const core::Ref<OBClass> &role);
    bool removeSubClass(const core::Ref<OBClass> &subClass)
    {
        return removeSubClassReferences(subClass);
    }
    bool removeRole(const core::Ref<OBClass> &role) { return removeRoleReferences(role); }
    // Refused as OBModel::removeClassReferences is, asking the whole model.
    bool removeSubClassReferences(const core::Ref<OBClass> &subClass,
                                  core::Ref<core::Array> *references = nullptr);
    bool removeRoleReferences(const core::Ref<OBClass> &role,
                              core::Ref<core::Array> *references = nullptr);

    void addAttribute(const core::Ref<OBAttribute> &attribute);
    void removeAttribute(const core::Ref<OBAttribute> &attribute);
    [[nodiscard]] const std::vector<core::Ref<OBAttribute>> &attributes() const
    {
        return _attributes;
    }
    [[nodiscard]] qsizetype numberOfAttributes() const { return qsizetype(_attributes.size()); }
    [[nodiscard]] std::vector<core::Ref<OBClass>> subClasses() const;
    [[nodiscard]] qsizetype numberOfSubClasses() const { return _subClasses->count(); }
    [[nodiscard]] std::vector<core::Ref<OBClass>> roles() const;
    [[nodiscard]] qsizetype numberOfRoles() const { return _roles->count(); }

    [[nodiscard]] OBClass *superClass() const { return _superClass; }
    void setSuperClass(OBClass *superClass) { _superClass = superClass; }
    [[nodiscard]] OBClass *parentClass() const { return _parentClass; }
    void setParentClass(OBClass *parentClass) { _parentClass = parentClass; }
    [[nodiscard]] OBModel *model() const { return _model; }
    void setModel(OBModel *model) { _model = model; }
    [[nodiscard]] ROLEMODE roleMode() const { return _roleMode; }
    void setRoleMode(ROLEMODE mode) { _roleMode = mode; }

    // Reference records for this class's attributes, then its sub-classes', then its
    // roles' (see OBModel::referencesForClass).
    void referencesForClass(const OBClass *obClass, core::MutableArray &records) const;
    void collectAllClasses(core::MutableDictionary &collector) const;
    void collectSubClasses(core::MutableDictionary &collector) const;

    // For the converter: each sub-class to target.addSubClass, then down its tree; then
    // each role to target.addRole, then down its tree.
    void addChildren(OBModelConverter &target) const;
    // The role classes of the many-to-many attributes of this class and of every class
    // below it, in the order met.
    [[nodiscard]] std::vector<OBClass *> manyToManyRoles() const;

private:
    friend class OBModel;

    // The class and every class below it, parents before children.
    void visitTree(const std::function<void(OBClass &)> &visitor);
    // The container keeps whole trees: when one leaves it (removed, or replaced by a
    // class of the same name), no attribute that stays may point into it.
    static void forgetTreeIn(OBClass &tree, const std::vector<OBClass *> &scope);
    [[nodiscard]] OBClass *outermost();
    // Every class of the container of this class: the model's, or the outermost tree.
    [[nodiscard]] std::vector<OBClass *> containerScope();
    void adoptChild(const core::Ref<OBClass> &child, core::MutableDictionary &children);
    bool removeChildReferences(const core::Ref<OBClass> &child, core::MutableDictionary &children,
                               core::Ref<core::Array> *references);
    // The model of the outermost enclosing class.
    [[nodiscard]] OBModel *enclosingModel() const;

    QString _name;
    std::vector<core::Ref<OBAttribute>> _attributes;
    core::Ref<core::MutableDictionary> _subClasses;
    core::Ref<core::MutableDictionary> _roles;
    OBClass *_superClass = nullptr;  // not owned: the super class owns this and clears it
    OBClass *_parentClass = nullptr; // not owned: the parent class owns this and clears it
    OBModel *_model = nullptr;       // not owned: the model owns its root classes and clears it
    ROLEMODE _roleMode = OBToOneRole;
};

} // namespace modelry
