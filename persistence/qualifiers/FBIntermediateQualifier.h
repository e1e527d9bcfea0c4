#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

#include <persistence/model/FBRelationship.h>

#include <platform/core/values/Dictionary.h>

namespace keelstone {

// The destinations of a flattened relationship for one source object: the relationship and
// the source's values of the first step's join source attributes (attribute name -> value).
// It exists only in SQL: in memory it answers NO.
class KEELSTONE_EXPORT FBIntermediateQualifier : public FBQualifier
{
    CORE_OBJECT(FBIntermediateQualifier)
public:
    FBIntermediateQualifier(const core::Ref<FBRelationship> &relationship,
                            const core::Ref<core::Dictionary> &valueDic);
    static core::Ref<FBIntermediateQualifier>
    initWithFlattenedRelationshipValueDic(const core::Ref<FBRelationship> &relationship,
                                          const core::Ref<core::Dictionary> &valueDic);

    [[nodiscard]] const core::Ref<FBRelationship> &relationship() const { return _relationship; }
    [[nodiscard]] const core::Ref<core::Dictionary> &valueDic() const { return _valueDic; }
    // The source value under that attribute name; nil when there is none.
    core::Id valueForKey(const QString &key) override;

    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;

private:
    core::Ref<FBRelationship> _relationship;
    core::Ref<core::Dictionary> _valueDic;
};

} // namespace keelstone
