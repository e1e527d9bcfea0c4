#pragma once

#include <objectmodel/ModelryExport.h>

#include <platform/core/runtime/Result.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>

#include <QByteArrayView>
#include <QStringList>

#include <vector>

namespace modelry {

class OBClass;

// An object model: the application's stored classes as a forest of root classes, each
// with attributes, sub-classes and roles. Owns its root classes (and through them every
// class); clears the back references of its classes and the class references of their
// attributes when it goes away. Root classes enumerate in the order they were added.
//
// Its one external form is the property list: an array of class dictionaries (see
// OBClass and OBAttribute), read in two passes so that an attribute may name a class
// defined later or its own class.
class MODELRY_EXPORT OBModel : public core::Object
{
    CORE_OBJECT(OBModel)
public:
    OBModel();
    ~OBModel() override;

    static core::Ref<OBModel> initWithPropertyList(const core::Ref<core::Array> &propertyList);
    // The object-model property list as text: the model, or what is wrong with the text.
    // An array of classes or a dictionary holding one under "obmodel" (the application's
    // model resource).
    static core::Result<core::Ref<OBModel>> readPropertyList(QByteArrayView text);

    // Replaces every class by those of the list. Raises "FBInvalidCategoryStringException"
    // for an unknown category and NSInvalidArgumentException for an entry of the wrong
    // kind; the classes read before stay.
    void setPropertyList(const core::Ref<core::Array> &propertyList);
    [[nodiscard]] core::Ref<core::Array> propertyList() const;

    // Stores the class under its name, replacing one of that name.
    void addClass(const core::Ref<OBClass> &obClass);
    bool removeClass(const core::Ref<OBClass> &obClass) { return removeClassReferences(obClass); }
    // Refused (NO, with "%@ is referenced by %@!" in the error manager and the reference
    // records in `references` when given) while an attribute of the model refers to it.
    bool removeClassReferences(const core::Ref<OBClass> &obClass,
                               core::Ref<core::Array> *references = nullptr);
    // Records {"obclass": holder, "attribute": attribute} of every attribute that refers
    // to the class: each root class's own, then its sub-classes', then its roles'.
    [[nodiscard]] core::Ref<core::Array> referencesForClass(const OBClass *obClass) const;
    void removeReferences(const core::Ref<core::Array> &references);

    [[nodiscard]] QStringList classNames() const;
    [[nodiscard]] std::vector<core::Ref<OBClass>> classes() const;
    [[nodiscard]] core::Ref<OBClass> classNamed(const QString &name) const;
    [[nodiscard]] qsizetype numberOfClasses() const { return _classes->count(); }
    // Distinct names among the root classes and their sub-classes; roles not counted.
    [[nodiscard]] qsizetype numberOfClassesIncludingAllSubClasses() const;
    // nil for a null path. The first name is a root class, else a class of that name
    // anywhere in the sub-class trees; the rest of a dotted path goes down from it.
    [[nodiscard]] core::Ref<OBClass> classWithPath(const QString &path) const;
    void renameClassFromTo(const QString &oldName, const QString &newName);

    // Every class under its name (roles too), and the same without roles; of two
    // classes of one name the later stays.
    void collectAllClasses(core::MutableDictionary &collector) const;
    void collectSubClasses(core::MutableDictionary &collector) const;

private:
    // A root class leaves: it no longer points to the model, and no attribute that
    // stays points into its tree.
    void forgetRoot(OBClass &root);
    void removeClassWithoutCheck(const core::Ref<OBClass> &obClass);

    core::Ref<core::MutableDictionary> _classes;
};

} // namespace modelry
