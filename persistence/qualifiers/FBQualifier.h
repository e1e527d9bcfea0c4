#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

#include <QString>

namespace keelstone {

class FBEntity;
class FBQualifierSQLRenderer;

// A condition on objects, immutable once made and freely shared. It tests objects in
// memory (evaluateWithObject) and renders itself as an SQL condition by handing itself to
// the SQL expression (sqlStringForSQLExpression). Keys are copied, values held.
//
// Operators are the selectors of the comparison operations (FBComparisonMethods.h); the
// operator table maps their texts "=", "<>", "<", ">", "<=", ">=", "contains" and "like".
class KEELSTONE_EXPORT FBQualifier : public core::Object
{
    CORE_OBJECT(FBQualifier)
public:
    // The operator table: operator text -> operation name (a text), in the order above.
    [[nodiscard]] static core::Ref<core::Dictionary> selectorDic();
    // The operation for an operator text of the table (exact text: "<>" is known, "!=" is
    // not); a null selector for any other text.
    [[nodiscard]] static core::Selector operatorSelectorForString(const QString &text);
    // The display text of an operator: "=", "!=", "<", ">", "<=", ">=", "contains", "like";
    // a null text for any other selector.
    [[nodiscard]] static QString stringForOperatorSelector(core::Selector selector);

    // Reads a condition written as text: comparisons "key <operator> value" (the operator
    // with one space on each side; the value converted by the key attribute's column type,
    // and taken as a second key when it gives no value), null tests "key IS NULL" and
    // "key IS NOT NULL" (any case), joined by " AND " and " OR " (upper case; AND binds less
    // tightly than OR), with brackets. Keys are attributes of the entity, paths allowed.
    // nil for an empty text. Raises the internal-inconsistency exception "<key> is no valid
    // key of <entity>" for an unknown key and "Syntax Error" for anything else.
    [[nodiscard]] static core::Ref<FBQualifier>
    qualifierWithQualifierStringEntity(const QString &text, const FBEntity &entity);

    // NO in the base.
    [[nodiscard]] virtual bool evaluateWithObject(const core::Id &object) const;
    // The condition text, or a null text for no condition (the base).
    [[nodiscard]] virtual QString
    sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const;
    // Always nil.
    [[nodiscard]] virtual core::Ref<FBQualifier>
    schemaBasedQualifierWithRootEntity(const core::Ref<FBEntity> &entity) const;
    // Whether a key of the qualifier is a key path; NO in the base.
    [[nodiscard]] virtual bool isComplexKeyQualifier() const;

protected:
    FBQualifier() = default;
};

// The value of an object for a key as qualifiers read it: a dictionary's entry, a stored
// object's value (key paths allowed), a registered accessor's answer. A key that names
// nothing of a plain object raises as an unknown key does.
[[nodiscard]] core::Id qualifierValueForKey(const core::Id &object, const QString &key);

// A nil qualifier answers the array itself; otherwise a new array of the elements the
// qualifier's evaluateWithObject accepts, in array order.
[[nodiscard]] core::Ref<core::Array>
    KEELSTONE_EXPORT filteredArrayUsingQualifier(const core::Ref<core::Array> &array,
                                                 const core::Ref<FBQualifier> &qualifier);

} // namespace keelstone
