#pragma once

#include <platform/core/runtime/Fwd.h>

#include <QString>

#include <platform/core/values/Dictionary.h>

// What the object model needs of Modelry's resources, and the helpers its classes share.

namespace modelry {
class OBClass;
}

namespace modelry::detail {

// The "basetypes" table, read once; empty when the resource is missing or unreadable.
[[nodiscard]] const core::Ref<core::Dictionary> &baseTypes();

// The localized text of a key of Modelry's string table; the key itself when missing.
[[nodiscard]] QString localizedText(const QString &key);

// The text of a dictionary entry: null when absent; raises NSInvalidArgumentException
// naming the key when the entry is no text.
[[nodiscard]] QString textEntry(const core::Dictionary &dictionary, const QString &key);
// The array of a dictionary entry: nil when absent; raises as above when it is none.
[[nodiscard]] core::Ref<core::Array> arrayEntry(const core::Dictionary &dictionary,
                                                const QString &key);
// The element as a dictionary; raises as above when it is none.
[[nodiscard]] core::Ref<core::Dictionary> dictionaryElement(const core::Id &element,
                                                            const QString &what);

// Moves the entry under the old key to the new key, keeping its place; an entry under
// the new key is replaced. Nothing when the old key is absent. Answers the object that
// was replaced, if any.
core::Id renameKeyInPlace(core::MutableDictionary &dictionary, const QString &oldKey,
                          const QString &newKey);

// A refused removal: adds "<class> is referenced by (<holders>)!" to the error manager
// and hands the records out when asked.
void refuseRemoval(const modelry::OBClass &obClass, const core::Ref<core::Array> &records,
                   core::Ref<core::Array> *references);

} // namespace modelry::detail
