#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Argument.h>
#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Dictionary.h>

#include <QString>

#include <optional>

namespace keelstone {

class FBEntity;

// What actions and derived values share: a named operation of an entity's stored objects
// with some arguments fixed in advance, by position (0 is the operation's first). Sending
// it places each fixed argument at its position and the given ones in the gaps, in order.
// Only registered operations run: one that the object does not have is logged once and
// nothing is sent. The coded form is the name, the operation, the entity (a back
// reference) and the fixed arguments.
class KEELSTONE_EXPORT FBEntityOperation : public core::Object, public core::Coding
{
    CORE_OBJECT(FBEntityOperation)
public:
    FBEntityOperation();

    [[nodiscard]] const QString &name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    [[nodiscard]] const QString &selector() const { return _selector; }
    void setSelector(const QString &selector) { _selector = selector; }
    [[nodiscard]] FBEntity *entity() const { return _entity; }
    void setEntity(FBEntity *entity) { _entity = entity; }
    // Fixes the argument at a position, replacing an earlier one; nil clears it.
    void setArgumentAtIndex(const core::Id &argument, int index);
    [[nodiscard]] core::Id argumentAtIndex(int index) const;

    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

protected:
    // The operation's result, or nothing when the object has none of that name. With
    // nullAsNil an FBNull argument is passed as nil. `owner` names the operation in the log.
    std::optional<core::Argument> performOnObject(const core::Id &object,
                                                  const core::Ref<core::Array> &given,
                                                  bool nullAsNil, const QString &owner) const;

private:
    QString _name;
    QString _selector;
    FBEntity *_entity = nullptr; // not owned: the entity owns its operations and clears this
    core::Ref<core::MutableDictionary> _argumentDic;
};

} // namespace keelstone
