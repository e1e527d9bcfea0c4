#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBGlobalID.h"

namespace keelstone {

// The identity of a stored object that has no primary key yet: a text key made from the
// object's description. Equal only to a temporary ID with an equal key; every temporary ID
// hashes to 0. Its identifier and keys stay 0.
class KEELSTONE_EXPORT FBTemporaryGlobalID : public FBGlobalID
{
    CORE_OBJECT(FBTemporaryGlobalID)
public:
    FBTemporaryGlobalID() = default;
    explicit FBTemporaryGlobalID(const QString &temporaryKey);

    static core::Ref<FBTemporaryGlobalID> globalIDForObject(FBObject &object);

    [[nodiscard]] const QString &temporaryKey() const { return _temporaryKey; }
    bool isTemporary() const override { return true; }

    QString description() const override;
    core::Id copy() const override;
    bool isEqual(const core::Object *other) const override;
    size_t hash() const override { return 0; }

    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

private:
    QString _temporaryKey;
};

} // namespace keelstone
