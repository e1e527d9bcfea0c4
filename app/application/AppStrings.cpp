/*
 * Looks a text up in the main bundle and falls back to the key when there is no bundle.
 */
#include "AppStrings.h"

#include <platform/core/system/Bundle.h>

namespace quillary {

QString localizedString(const QString &key, const QString &table)
{
    const core::Ref<core::Bundle> bundle = core::Bundle::mainBundle();
    return bundle ? bundle->localizedStringForKeyValueTable(key, QString(), table) : key;
}

} // namespace quillary
