#pragma once

#include <persistence/KeelstoneExport.h>

#include "FBQualifier.h"

#include <platform/core/runtime/Selector.h>

namespace keelstone {

// key <operator> value. The key may be a dotted path. A case-insensitive qualifier
// compares texts without case for equality and uses isCaseInsensitiveLike: for like; the
// other operators keep case. The invert flag negates the answer where both sides are
// present; with a nil side, equality answers whether both are nil and every other
// operator answers NO, whatever the flag.
class KEELSTONE_EXPORT FBKeyValueQualifier : public FBQualifier
{
    CORE_OBJECT(FBKeyValueQualifier)
public:
    FBKeyValueQualifier(const QString &key, core::Selector selector, const core::Id &value,
                        bool casesensitive = true, bool invert = false);

    static core::Ref<FBKeyValueQualifier>
    qualifierWithKeyOperatorSelectorValue(const QString &key, core::Selector selector,
                                          const core::Id &value);
    static core::Ref<FBKeyValueQualifier>
    qualifierWithKeyOperatorSelectorValueCasesensitive(const QString &key, core::Selector selector,
                                                       const core::Id &value, bool casesensitive);
    static core::Ref<FBKeyValueQualifier>
    qualifierWithKeyOperatorSelectorValueInvert(const QString &key, core::Selector selector,
                                                const core::Id &value, bool invert);
    static core::Ref<FBKeyValueQualifier> qualifierWithKeyOperatorSelectorValueCasesensitiveInvert(
        const QString &key, core::Selector selector, const core::Id &value, bool casesensitive,
        bool invert);

    [[nodiscard]] const QString &key() const { return _key; }
    [[nodiscard]] core::Selector selector() const { return _selector; }
    [[nodiscard]] const core::Id &value() const { return _value; }
    [[nodiscard]] bool isCasesensitive() const { return _casesensitive; }
    [[nodiscard]] bool invert() const { return _invert; }
    // "<key> = <value>", whatever the operator.
    QString description() const override;

    bool evaluateWithObject(const core::Id &object) const override;
    QString sqlStringForSQLExpression(FBQualifierSQLRenderer &expression) const override;
    bool isComplexKeyQualifier() const override;

private:
    core::Selector _selector;
    QString _key;
    core::Id _value;
    bool _casesensitive = true;
    bool _invert = false;
};

} // namespace keelstone
