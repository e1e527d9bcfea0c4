/*
 * Turns parsed entry dictionaries into new, unsaved objects of a display group. For each
 * dictionary an object is inserted first, then the dictionary is filtered down to the permitted
 * keys, and the remaining values go to the new object in one call. The set of permitted keys is
 * built once from the bibliography table and shared by later calls.
 */
#include "BibtexImport.h"

#include <document/model/Bibliography.h>
#include <persistence/observation/FBDisplayGroup.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

#include <QSet>

namespace quillary {

namespace {

// The keys a file may set: never a relationship or a key column.
const QSet<QString> &importableKeys()
{
    static const QSet<QString> keys = [] {
        QSet<QString> set{QStringLiteral("inputType"), QStringLiteral("identifier"),
                          QStringLiteral("keywords"), QStringLiteral("annote")};
        const core::Ref<core::Array> fields = tessaline::Bibliography::fields();
        for (const core::Id &field : *fields)
            set.insert(core::cast<core::String>(field)->string());
        return set;
    }();
    return keys;
}

} // namespace

qsizetype addBibtexEntriesToDisplayGroup(const core::Ref<core::Array> &dictionaries,
                                         keelstone::FBDisplayGroup &displayGroup)
{
    qsizetype added = 0;
    for (const core::Id &item : *dictionaries) {
        const core::Ref<core::Dictionary> dictionary = core::cast<core::Dictionary>(item);
        if (!dictionary)
            continue;
        // The old count doubles as the index of the new object: with 5 objects present, a
        // successful insert makes 6 and the new one sits at index 5.
        const qsizetype before = displayGroup.allObjects()->count();
        displayGroup.insert();
        if (displayGroup.allObjects()->count() != before + 1)
            break;
        const core::Ref<keelstone::FBObject> entry =
            core::cast<keelstone::FBObject>(displayGroup.allObjects()->objectAtIndex(before));
        if (!entry)
            break;
        auto values = core::MutableDictionary::with();
        const core::Ref<core::Array> keys = dictionary->allKeys();
        for (const core::Id &key : *keys) {
            const core::Ref<core::String> name = core::cast<core::String>(key);
            // A key that is no string gives a null name and is skipped like one outside the set.
            if (name && importableKeys().contains(name->string()))
                values->setObjectForKey(dictionary->objectForKey(key), key);
        }
        entry->takeValuesFromDic(values);
        ++added;
    }
    return added;
}

} // namespace quillary
