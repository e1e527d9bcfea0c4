#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

namespace keelstone {

// A condition written in SQL, used unchanged in a statement. It exists only in SQL: in
// memory it answers NO.
class KEELSTONE_EXPORT FBSQLQualifier : public FBQualifier
{
    CORE_OBJECT(FBSQLQualifier)
public:
    explicit FBSQLQualifier(const QString &sql);
    static core::Ref<FBSQLQualifier> qualifierWithSQL(const QString &sql);

    [[nodiscard]] const QString &sql() const { return _sql; }

    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;

private:
    QString _sql;
};

} // namespace keelstone
