#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Coding.h>
#include <platform/core/runtime/Object.h>

namespace keelstone {

class FBAttribute;

// One pair of a relationship's source and destination attributes; holds both and does
// not change after it is made.
class KEELSTONE_EXPORT FBJoin : public core::Object, public core::Coding
{
    CORE_OBJECT(FBJoin)
public:
    // An empty join, for the archiver to fill.
    FBJoin() = default;
    // A join of the two attributes; nil when either is nil.
    static core::Ref<FBJoin>
    initWithSourceAttributeDestinationAttribute(const core::Ref<FBAttribute> &source,
                                                const core::Ref<FBAttribute> &destination);

    [[nodiscard]] const core::Ref<FBAttribute> &sourceAttribute() const { return _sourceAttribute; }
    [[nodiscard]] const core::Ref<FBAttribute> &destinationAttribute() const
    {
        return _destinationAttribute;
    }
    [[nodiscard]] bool isReciprocalToJoin(const core::Ref<FBJoin> &) const { return false; }
    // The join's entry in a model folder: the names of its attributes.
    [[nodiscard]] core::Ref<core::Dictionary> propertyList() const;

    void encodeWithCoder(core::Coder &coder) const override;
    void initWithCoder(core::Coder &coder) override;

private:
    core::Ref<FBAttribute> _sourceAttribute;
    core::Ref<FBAttribute> _destinationAttribute;
};

} // namespace keelstone
