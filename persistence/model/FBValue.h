#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Coding.h>
#include <platform/core/values/Dictionary.h>

namespace keelstone {

class FBEntity;

// A named derived value of an entity's stored objects: an operation with some arguments
// fixed in advance, whose result is answered as an object. Arguments are placed as for
// FBAction, but an FBNull given is passed on unchanged. Only registered operations run:
// one that the object does not have is logged once and nil is answered.
class KEELSTONE_EXPORT FBValue : public core::Object, public core::Coding
{
    CORE_OBJECT(FBValue)
public:
    FBValue();

    [[nodiscard]] const QString &name() const { return _name; }
    void setName(const QString &name) { _name = name; }
    [[nodiscard]] const QString &selector() const { return _selector; }
    void setSelector(const QString &selector) { _selector = selector; }
    [[nodiscard]] FBEntity *entity() const { return _entity; }
    void setEntity(FBEntity *entity) { _entity = entity; }

    void setArgumentAtIndex(const core::Id &argument, int index);
    [[nodiscard]] core::Id argumentAtIndex(int index) const;

    // The operation's result: the object it answers, or its scalar result boxed with the
    // result's type code.
    [[nodiscard]] core::Id determineValueOnObject(const core::Id &object,
                                                  const core::Ref<core::Array> &arguments) const;

    // Name, operation, entity and fixed arguments.
    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

private:
    QString _name;
    QString _selector;
    FBEntity *_entity = nullptr; // not owned: the entity owns its values and clears this
    core::Ref<core::MutableDictionary> _argumentDic;
};

} // namespace keelstone
