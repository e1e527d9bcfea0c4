#pragma once

#include <interfacekit/PaneloreExport.h>

#include <platform/core/runtime/Object.h>
#include <platform/core/runtime/Ref.h>

#include <QString>
#include <platform/core/values/Array.h>

namespace keelstone {
class FBObject;
}

namespace panelore {

// One row of an outline: a stored object, the key of its title and its cached children
// (nil until asked for). By name it answers only its own operations, so a dotted key whose
// first part is "object" reaches into the stored object and nothing else is reachable.
class PANELORE_EXPORT FBOutlineItem : public core::Object
{
    CORE_OBJECT(FBOutlineItem)
public:
    FBOutlineItem(const core::Ref<keelstone::FBObject> &object, const QString &key, bool editable);
    ~FBOutlineItem() override;

    [[nodiscard]] const core::Ref<keelstone::FBObject> &object() const { return _object; }
    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] bool editable() const { return _editable; }
    // The object's value for the key; nil without key.
    [[nodiscard]] core::Id objectValue() const;
    // Attributed text is ignored: titles are plain.
    void setObjectValue(const core::Id &value);
    [[nodiscard]] const core::Ref<core::Array> &children() const { return _children; }
    void setChildren(const core::Ref<core::Array> &children) { _children = children; }
    void invalidateChildren() { _children = nullptr; }

    [[nodiscard]] QString description() const override;
    [[nodiscard]] core::Id valueForKey(const QString &key) override;

private:
    core::Ref<keelstone::FBObject> _object;
    QString _key;
    core::Ref<core::Array> _children;
    bool _editable = false;
};

} // namespace panelore
