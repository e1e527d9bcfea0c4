#pragma once

#include <objectmodel/ModelryExport.h>

#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Dictionary.h>

#include <QStringList>

namespace modelry {

class OBClass;
class OBModel;

// The type of an attribute: a base type of the "basetypes" table (name and its details
// dictionary) or a class of the object model (name and class). Exactly one of details
// and class is set.
//
// The base-type table is read once, from the resource "basetypes" of Modelry's bundle;
// without it the table is empty and every type name is looked up as a class.
class MODELRY_EXPORT OBType : public core::Object, public core::Coding
{
    CORE_OBJECT(OBType)
public:
    OBType() = default;

    // A base type when the table has the name, else a class type for the class of that
    // name anywhere in the model (roles included); nil when neither.
    static core::Ref<OBType> typeWithNameModel(const QString &name, const OBModel *model);
    // The base type names sorted by their text, then the names of the root classes and
    // sub-classes of the model (no roles), sorted.
    static QStringList typesForModel(const OBModel *model);
    // The details of a base type; nil for any other name.
    static core::Ref<core::Dictionary> infoForBaseType(const QString &name);
    // nil without details.
    static core::Ref<OBType> initWithNameDetails(const QString &name,
                                                 const core::Ref<core::Dictionary> &details);
    // nil without class.
    static core::Ref<OBType> initWithClass(OBClass *destinationClass);

    [[nodiscard]] const QString &name() const { return _name; }
    [[nodiscard]] const core::Ref<core::Dictionary> &details() const { return _details; }
    [[nodiscard]] OBClass *destinationClass() const { return _class; }
    [[nodiscard]] bool isBaseType() const { return bool(_details); }
    [[nodiscard]] bool isClassType() const { return _class != nullptr; }
    [[nodiscard]] bool createIntermediate() const { return false; }
    // The model clears the class of its attributes' types when it goes away.
    void clearDestinationClass() { _class = nullptr; }

    // Name, details and class, in that order. Only base types can be archived: a class
    // is no coded object, and the archiver refuses it.
    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

private:
    QString _name;
    core::Ref<core::Dictionary> _details;
    OBClass *_class = nullptr; // not owned: the model owns its classes and clears this
};

} // namespace modelry
