/*
 * Builds the dictionaries that job tools work from, and changes them on request.
 * factoryUserDefaults gathers the preference pages' values and those computed from the
 * application's bundle; typerunJob wraps them with the values of one run, and applyOverrides then
 * alters a finished job, for instance with a dictionary from readJobFile. The remaining functions
 * supply a model bound to a database, its archived bytes and object IDs that carry its host and
 * database. Each call of factoryUserDefaults fills a new dictionary, so settings added to one job
 * do not show up in another.
 */
#include "JobDictionaries.h"

#include <document/preferences/ListFactoryValues.h>
#include <document/settings/FactorySettings.h>
#include <document/testing/DocumentDatabase.h>

#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObjectID.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/serialization/Archiver.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QFile>

namespace jobgate {

QString applicationBundlePath()
{
    // Looked up by the application's name, so a test program or command-line tool gets that folder
    // and not its own.
    return core::InstallPaths::programFolderForProcess(QStringLiteral("Quillary"));
}

core::Ref<core::MutableDictionary> factoryUserDefaults()
{
    const QString resources = applicationBundlePath();
    auto settings = core::MutableDictionary::with();
    // Equal keys are overwritten: a later page wins over an earlier one, and the four entries set
    // below win over all the pages.
    for (const auto &values :
         {tessaline::latexPageFactoryValues(), tessaline::htmlPageFactoryValues(),
          tessaline::miscellaneousPageFactoryValues(), tessaline::macroPageFactoryValues(),
          tessaline::bibStylePageFactoryValues()})
        settings->addEntriesFromDictionary(values);
    // The converters of the application's bundle, not of the calling process's.
    settings->setObjectForKey(core::str(resources + QStringLiteral("/convertEPSScript")),
                              QStringLiteral("convertEPSScriptPath"));
    settings->setObjectForKey(core::str(resources + QStringLiteral("/ImageMagick/convert")),
                              QStringLiteral("convertImageToolPath"));
    const core::Ref<core::Bundle> bundle = core::make<core::Bundle>(resources);
    settings->setObjectForKey(core::Id(tessaline::filtersFactoryValue(*bundle)),
                              QStringLiteral("filters"));
    settings->setObjectForKey(core::Id(tessaline::documentClassesFactoryValue(*bundle)),
                              QStringLiteral("documentClasses"));
    return settings;
}

core::Ref<keelstone::FBModel> jobModel(const QString &host, const QString &database,
                                       const QString &user, const QString &password)
{
    return documenttesting::documentDatabaseModelFor(host, database, user, password);
}

core::Ref<core::Data> archivedModel(const core::Ref<keelstone::FBModel> &model)
{
    return core::make<core::Data>(core::Archiver::archivedDataWithRootObject(core::Id(model)));
}

core::Ref<keelstone::FBObjectID> objectIDFor(const keelstone::FBModel &model,
                                             const QString &entityName, int key)
{
    // Host and database come from the model, so the ID fits the database this model is bound to.
    // Whether an object with that key exists is not checked here.
    return core::make<keelstone::FBObjectID>(entityName, key, -1, model.host(),
                                             model.databaseOrPort());
}

core::Ref<core::MutableDictionary> typerunJob(const QString &path, const QString &filter,
                                              bool makeIndex)
{
    auto job = core::MutableDictionary::with();
    job->setObjectForKey(core::Id(factoryUserDefaults()), QStringLiteral("userDefaults"));
    job->setObjectForKey(core::str(QStringLiteral("Typerun")), QStringLiteral("processResource"));
    job->setObjectForKey(core::num(makeIndex ? 1 : 0), QStringLiteral("makeIndex"));
    // A null filter leaves the entry out altogether, while a string that is empty but not null is
    // still stored.
    if (!filter.isNull())
        job->setObjectForKey(core::str(filter), QStringLiteral("filter"));
    job->setObjectForKey(core::str(path), QStringLiteral("path"));
    return job;
}

void applyOverrides(core::MutableDictionary &job, const core::Dictionary &overrides)
{
    for (const auto &entry : overrides) {
        auto key = core::cast<core::String>(entry.key);
        if (!key)
            continue;
        auto given = core::cast<core::Dictionary>(entry.value);
        auto existing = core::cast<core::Dictionary>(job.objectForKey(key->string()));
        // Merging needs a dictionary on both sides; otherwise the given value replaces the old
        // one. Settings {a: 1, b: 2} with the override {b: 3} become {a: 1, b: 3}. It goes one
        // level deep, so an overriding "filters" value replaces the old one entirely.
        if (key->string() == QLatin1String("userDefaults") && given && existing) {
            // The merge goes into a copy, so the dictionary the job held before stays unchanged
            // for anyone else who holds it.
            auto merged = core::cast<core::MutableDictionary>(existing->mutableCopy());
            merged->addEntriesFromDictionary(given);
            job.setObjectForKey(core::Id(merged), key->string());
        } else {
            job.setObjectForKey(entry.value, key->string());
        }
    }
}

core::Result<core::Ref<core::Dictionary>> readJobFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return core::Error{file.errorString()};
    auto read = core::readPropertyList(file.readAll());
    if (!read)
        return core::Error{read.error()};
    // A property list may have an array or a string at its top, which reads without an error,
    // hence the separate check.
    auto dictionary = core::cast<core::Dictionary>(*read);
    if (!dictionary)
        return core::Error{QStringLiteral("not a dictionary")};
    return dictionary;
}

} // namespace jobgate
