#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Dictionary.h>

namespace keelstone {

class FBEntity;

// A named operation of an entity's stored objects with some arguments fixed in advance.
// Performing it sends the operation to an object, each argument position taking the
// fixed argument set for it or else the next given one; an FBNull given reaches the
// operation as nil. Only registered operations run: one that the object does not have
// is logged once and nothing is sent.
class KEELSTONE_EXPORT FBAction : public core::Object, public core::Coding
{
    CORE_OBJECT(FBAction)
public:
    FBAction();

    [[nodiscard]] const QString &name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    [[nodiscard]] const QString &selector() const { return _selector; }
    void setSelector(const QString &selector) { _selector = selector; }
    [[nodiscard]] FBEntity *entity() const { return _entity; }
    void setEntity(FBEntity *entity) { _entity = entity; }

    // Fixes the argument at a position (0 is the operation's first), replacing an earlier one.
    void setArgumentAtIndex(const core::Id &argument, int index);
    [[nodiscard]] core::Id argumentAtIndex(int index) const;

    void performActionOnObject(const core::Id &object,
                               const core::Ref<core::Array> &arguments) const;

    // Name, operation, entity and fixed arguments.
    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

private:
    QString _name;
    QString _selector;
    FBEntity *_entity = nullptr; // not owned: the entity owns its actions and clears this
    core::Ref<core::MutableDictionary> _argumentDic;
};

} // namespace keelstone
