#pragma once

#include <objectmodel/ModelryExport.h>

#include "OBAttributeCategory.h"
#include "OBType.h"

#include <platform/core/values/Dictionary.h>

#include <QStringList>

#include <cstdint>

namespace modelry {

class OBClass;
class OBModel;
class OBType;

// An attribute of a class of the object model: a name, a category, a type (owned), for a
// many-to-many attribute the role class through which the link runs, whether it allows
// null (YES by default), a width (0: none) and free text that travels with the model.
class MODELRY_EXPORT OBAttribute : public core::Object
{
    CORE_OBJECT(OBAttribute)
public:
    OBAttribute() = default;

    // nil when the type does not resolve, or when a role path is given and does not
    // resolve. Raises "FBInvalidCategoryStringException" for an unknown category.
    static core::Ref<OBAttribute>
    initWithPropertyListModel(const core::Ref<core::Dictionary> &propertyList,
                              const OBModel *model);
    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;

    [[nodiscard]] const QString &name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    [[nodiscard]] OBAttributeCategory category() const { return _category; }
    // A category that allows no role clears the role.
    void setCategory(OBAttributeCategory category);
    [[nodiscard]] const core::Ref<OBType> &type() const { return _type; }
    void setType(const core::Ref<OBType> &type) { _type = type; }
    [[nodiscard]] OBClass *role() const { return _role; }
    // Only a many-to-many attribute keeps a role.
    void setRole(OBClass *role);
    [[nodiscard]] bool allowsRole() const { return _category == OBCategory_ManyToMany; }
    // A plain attribute of a base type whose table entry has a "width".
    [[nodiscard]] bool allowsWidth() const;
    [[nodiscard]] bool referencesClass(const OBClass *obClass) const;
    [[nodiscard]] bool allowsNull() const { return _allowsNull; }
    void setAllowsNull(bool allowsNull) { _allowsNull = allowsNull; }
    [[nodiscard]] std::uint32_t width() const { return _width; }
    void setWidth(std::uint32_t width) { _width = width; }
    [[nodiscard]] const QString &info() const { return _info; }
    void setInfo(const QString &info) { _info = info; }
    // The model clears what refers to its classes when it goes away.
    void clearClassReferences();

    // The ten category names, in value order.
    static const QStringList &categories();
    static QString stringForCategory(OBAttributeCategory category);
    // Raises "FBInvalidCategoryStringException" for a name not among them.
    static OBAttributeCategory categoryForString(const QString &name);

private:
    QString _name;
    OBAttributeCategory _category = OBCategory_Attribute;
    core::Ref<OBType> _type;
    OBClass *_role = nullptr; // not owned: the model owns its classes and clears this
    bool _allowsNull = true;
    std::uint32_t _width = 0;
    QString _info;
};

} // namespace modelry
