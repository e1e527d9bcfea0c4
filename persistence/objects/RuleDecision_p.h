#pragma once

#include <platform/core/runtime/Argument.h>

#include <QStringList>

namespace keelstone {

class FBObject;

namespace detail {

// The decision shared by change and delete rules: the first property of the not-set list
// that is not set, else the first of the set list that is set, decides; with both lists
// empty the rule always decides. When it decides and `allowed` is NO, the message (when
// given) receives Keelstone's text of the matching code, with `subject` (the property name
// or the object) and, for the list codes, the list joined with ", ". The message is set to a
// null text first.
bool decideRule(FBObject &object, const QStringList &isNotSet, const QStringList &isSet,
                bool allowed, const core::Argument &subject, int notSetCode, int setCode,
                int alwaysCode, QString *message);

} // namespace detail

} // namespace keelstone
