#pragma once

#include <persistence/KeelstoneExport.h>

#include <platform/core/runtime/Object.h>

#include <QStringList>

namespace keelstone {

class FBObject;

// Decides whether a property of a stored object may change, by which other properties are
// set. A rule is about one property, a list of them, or (with neither) every property.
// Not-set list: a property counts as not set when it is missing (a to-many relationship:
// also when it holds nothing); set list: when it is a to-many relationship holding
// something, a number above zero, or any other present value. The first property of the
// not-set list that is not set, else the first of the set list that is set, makes the rule
// decide; with both lists empty it always decides. Deciding with changeAllowed NO leaves
// Keelstone's message 6, 5 or 7. Immutable.
class KEELSTONE_EXPORT FBChangePropertyRule : public core::Object
{
    CORE_OBJECT(FBChangePropertyRule)
public:
    FBChangePropertyRule(const QString &propertyName, const QStringList &propertyNames,
                         const QStringList &isNotSet, const QStringList &isSet, bool changeAllowed);

    static core::Ref<FBChangePropertyRule>
    ruleWithPropertyNameIsNotSetIsSetChangeAllowed(const QString &propertyName,
                                                   const QStringList &isNotSet,
                                                   const QStringList &isSet, bool changeAllowed);
    static core::Ref<FBChangePropertyRule>
    ruleWithPropertyNamesIsNotSetIsSetChangeAllowed(const QStringList &propertyNames,
                                                    const QStringList &isNotSet,
                                                    const QStringList &isSet, bool changeAllowed);

    // YES when the rule decides about changing `name` of the object. The message, when
    // given, is set to a null text, or to the refusal's text when the rule refuses.
    bool leaveForPropertyNameObjectMessage(const QString &name, FBObject &object,
                                           QString *message) const;

    [[nodiscard]] bool changeAllowed() const { return _changeAllowed; }

private:
    QString _propertyName;
    QStringList _propertyNames;
    QStringList _isNotSetProperties;
    QStringList _isSetProperties;
    bool _changeAllowed = false;
};

} // namespace keelstone
