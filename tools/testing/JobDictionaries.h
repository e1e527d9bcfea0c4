#pragma once

// Job dictionaries as the application's job windows make them, for the harness: the factory
// settings computed against the application's main bundle, a database model archived with
// its connection dictionary, object IDs by entity name and key, and overrides from a
// property-list file.
#include <platform/core/runtime/Ref.h>
#include <platform/core/runtime/Result.h>

#include <QString>

namespace core {
class Bundle;
class Data;
class Dictionary;
class MutableDictionary;
} // namespace core
namespace keelstone {
class FBModel;
class FBObjectID;
} // namespace keelstone

namespace jobgate {

// The application's main bundle (Applications/Quillary under the install prefix).
[[nodiscard]] QString applicationBundlePath();

// The factory values of every setting the job tools read, as the application registers them:
// "filters" and "documentClasses" of the application's bundle, the converter paths into it,
// and the other pages' values.
[[nodiscard]] core::Ref<core::MutableDictionary> factoryUserDefaults();

// "model": the document model's object model converted onto the database, with the
// connection dictionary of that host, database, user and password, as the platform
// archiver's data.
[[nodiscard]] core::Ref<keelstone::FBModel> jobModel(const QString &host, const QString &database,
                                                     const QString &user, const QString &password);
[[nodiscard]] core::Ref<core::Data> archivedModel(const core::Ref<keelstone::FBModel> &model);
// The object ID of the entity's object with that key on the model's database.
[[nodiscard]] core::Ref<keelstone::FBObjectID> objectIDFor(const keelstone::FBModel &model,
                                                           const QString &entityName, int key);

// The Typerun window's dictionary: "userDefaults" (the factory values), "processResource",
// "makeIndex", "filter", "path".
[[nodiscard]] core::Ref<core::MutableDictionary> typerunJob(const QString &path,
                                                            const QString &filter, bool makeIndex);

// The entries of `overrides` put into the job; a "userDefaults" dictionary is merged entry by
// entry into the job's.
void applyOverrides(core::MutableDictionary &job, const core::Dictionary &overrides);
// A property-list file's dictionary, or why it cannot be read.
[[nodiscard]] core::Result<core::Ref<core::Dictionary>> readJobFile(const QString &path);

} // namespace jobgate
