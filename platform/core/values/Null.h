#pragma once

#include "platform/core/CoreExport.h"

#include "platform/core/runtime/Coding.h"
#include "platform/core/runtime/Object.h"

namespace core {

// The null marker of collections; one shared instance.
class CORE_EXPORT Null final : public Object, public Coding
{
    CORE_OBJECT(Null)
public:
    static Ref<Null> null();
    [[nodiscard]] static bool isNull(const Object *o);
    QString description() const override { return QStringLiteral("<null>"); }
    Null() = default;
    void encodeWithCoder(Coder &coder) const override;
    void initWithCoder(Coder &coder) override;
    // Reads back as the shared instance.
    Id awakeAfterUsingCoder(Coder &coder) override;
};

} // namespace core
