#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

#include <QStringList>

namespace keelstone {

class FBObject;

// Decides whether a stored object may be deleted, by which of its properties are set; the
// same tests as FBChangePropertyRule, with Keelstone's messages 9, 8 and 10. Immutable.
class KEELSTONE_EXPORT FBDeleteObjectRule : public core::Object
{
    CORE_OBJECT(FBDeleteObjectRule)
public:
    FBDeleteObjectRule(const QStringList &isNotSet, const QStringList &isSet, bool deleteAllowed);

    static core::Ref<FBDeleteObjectRule>
    ruleWithIsNotSetIsSetDeleteAllowed(const QStringList &isNotSet, const QStringList &isSet,
                                       bool deleteAllowed);

    // YES when the rule decides about deleting the object. The message, when given, is set
    // to a null text, or to the refusal's text when the rule refuses.
    bool leaveWithObjectMessage(FBObject &object, QString *message) const;

    [[nodiscard]] bool deleteAllowed() const { return _deleteAllowed; }

private:
    QStringList _isNotSetProperties;
    QStringList _isSetProperties;
    bool _deleteAllowed = false;
};

} // namespace keelstone
