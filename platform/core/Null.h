#pragma once

#include "Object.h"

namespace core {

// The null marker of collections; one shared instance.
class Null final : public Object
{
    CORE_OBJECT(Null)
public:
    static Ref<Null> null();
    [[nodiscard]] static bool isNull(const Object *o);
    QString description() const override { return QStringLiteral("<null>"); }
    Null() = default;
};

} // namespace core
