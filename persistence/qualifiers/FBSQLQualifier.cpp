/*
 * Carries a ready-made SQL text to the renderer. It does not override evaluateWithObject, so
 * filtering an array with it keeps no element.
 */
#include "FBSQLQualifier.h"

#include "FBQualifierSQLRenderer.h"

#include <platform/core/runtime/Class.h>

namespace keelstone {

CORE_DEFINE_CLASS(FBSQLQualifier, FBQualifier, "FBSQLQualifier") {}

FBSQLQualifier::FBSQLQualifier(const QString &sql) : _sql(sql) {}

core::Ref<FBSQLQualifier> FBSQLQualifier::qualifierWithSQL(const QString &sql)
{
    return core::make<FBSQLQualifier>(sql);
}

QString FBSQLQualifier::sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const
{
    return expression.sqlStringForSQLQualifier(*this);
}

} // namespace keelstone
