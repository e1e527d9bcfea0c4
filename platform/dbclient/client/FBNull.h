#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Object.h>

namespace dbclient {

// The database's null marker in fetched rows; one shared instance, tested by class.
class DBCLIENT_EXPORT FBNull final : public core::Object
{
    CORE_OBJECT(FBNull)
public:
    static core::Ref<FBNull> null();
    [[nodiscard]] static bool isNull(const core::Object *o);
    QString description() const override { return QStringLiteral("NULL"); }
    FBNull() = default;
};

} // namespace dbclient
