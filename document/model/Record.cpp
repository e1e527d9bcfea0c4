/*
 * Packs an object's stored origin into a dictionary under the same two keys it is read from.
 */
#include "Record.h"

#include <platform/core/runtime/Class.h>

namespace tessaline {

CORE_DEFINE_CLASS(Record, keelstone::FBObject, "Record")
{
    c.method("propertyList", [](Record &r) { return r.propertyList(); });
}

Record::Record() = default;
Record::~Record() = default;

core::Ref<core::Dictionary> Record::propertyList()
{
    const QString identKey = QStringLiteral("databaseIdent");
    const QString keyKey = QStringLiteral("primKey");
    const core::Id ident = valueForKey(identKey);
    const core::Id key = valueForKey(keyKey);
    // Half an origin identifies nothing, so one missing value gives nil rather than a partial
    // dictionary.
    if (!ident || !key)
        return {};
    return core::Dictionary::with({{identKey, ident}, {keyKey, key}});
}

} // namespace tessaline
