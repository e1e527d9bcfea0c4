// The session's object model: read from the database or the model cache, read from a file,
// stored in the database, and converted into the database model.
#include "FBConnectionController.h"

#include <interfacekit/base/Panelore.h>
#include <interfacekit/meta/FBMetaController.h>

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBModel.h>

#include <platform/ui/app/Alert.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/system/Bundle.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Date.h>
#include <platform/core/values/Dictionary.h>

#include <QDateTime>
#include <QFileInfo>

namespace panelore {

using keelstone::FBErrorManager;

namespace {

// Answers null both for a file that cannot be read and for contents that do not parse. Callers
// cast the result to the type they need and test it for null.
core::Id propertyListAt(const QString &path)
{
    const core::Ref<core::Data> contents =
        core::FileManager::defaultManager()->contentsAtPath(path);
    if (!contents)
        return {};
    auto read = core::readPropertyList(contents->bytes());
    return read ? *read : core::Id();
}

} // namespace

// The model cache: the folder "Cache" of the program's bundle, file "<process>.lumenforms".
// The stored model is fetched when there is no cache file, or (when the subclass wants it)
// when the stored model is newer than the file; what is fetched replaces the file when the
// folder is writable.
bool FBConnectionController::readModel()
{
    const QString folder =
        core::Bundle::mainBundle()->pathForResourceOfType(QStringLiteral("Cache"), QString());
    const QFileInfo folderInfo(folder);
    // Without a Cache folder this is false and the file name below is null, so the model comes
    // from the database and is not cached.
    const bool writable = !folder.isNull() && folderInfo.isDir() && folderInfo.isWritable();
    core::Log::info(core::format(QStringLiteral("cacheWritable %d"), int(writable)));
    // For a process named "Demo" this gives "Demo.lumenforms" inside the folder.
    const QString file = folder.isNull() ? QString()
                                         : folder + QLatin1Char('/') +
                                               core::format(QStringLiteral("%@.lumenforms"),
                                                            core::InstallPaths::processName());
    // Stays true when there is no cache file; only an existing one leads to the date comparison.
    bool download = true;
    if (const QFileInfo cache(file); !file.isNull() && cache.exists()) {
        const QDateTime modified = cache.lastModified();
        const core::Ref<core::Date> stored = _metaController->propertyListDate();
        // The stored date is in seconds and the file's in milliseconds, hence the factor: 1000.5 s
        // becomes 1000500 and is newer than a file at 1000000. Equal times, or no stored date, do
        // not count as newer.
        const bool newer = stored && modified.isValid() &&
                           stored->timeIntervalSince1970() * 1000.0 > modified.toMSecsSinceEpoch();
        // The subclass is asked last, only once there is a reason to fetch. With the answer false
        // given in this class, an existing cache file is used whatever its date.
        download = ((writable && !modified.isValid()) || newer) && downloadModelFromDatabase();
    }
    core::Log::info(core::format(QStringLiteral("download %d"), int(download)));
    core::Ref<core::Array> list;
    if (download) {
        core::Log::info(QStringLiteral("Loading propertyList from database..."));
        list = _metaController->obmodelPropertyList();
        core::FileManager *files = core::FileManager::defaultManager();
        if (writable && list) {
            // A failed write is only missing from the log; the fetched list is still used below.
            if (files->createFileAtPathContents(file, core::Data::with(core::writePropertyList(
                                                          list, core::PlistLayout::Indented))))
                core::Log::info(core::format(QStringLiteral("%@ successfully written!"), file));
        } else if (writable) {
            // Nothing was fetched, so an old cache file is removed and the next read goes to the
            // database again.
            files->removeFileAtPath(file);
        }
    } else {
        core::Log::info(QStringLiteral("loading propertyList from disk"));
        // An unreadable cache file gives a null list, and the read then answers false without
        // turning to the database.
        list = core::cast<core::Array>(propertyListAt(file));
    }
    // Tested before anything is changed, so a failed read keeps the former object model and its
    // conversion.
    if (!list)
        return false;
    _obmodel->setPropertyList(list);
    invalidateFBModel();
    return true;
}

bool FBConnectionController::readFromFile(const QString &path)
{
    const auto dictionary = core::cast<core::Dictionary>(propertyListAt(path));
    const auto list = dictionary ? core::cast<core::Array>(dictionary->objectForKey("obmodel"))
                                 : core::Ref<core::Array>();
    if (!list)
        return false;
    _obmodel->setPropertyList(list);
    // Without this, fbmodel would go on handing out the conversion of the previous list.
    invalidateFBModel();
    return true;
}

bool FBConnectionController::writeModel()
{
    // Cleared so that the alert shows messages from this write only. A plain false from the meta
    // controller is passed on without an alert; only an exception raises one.
    FBErrorManager::clear();
    try {
        return _metaController->setOBModelPropertyList(_obmodel->propertyList());
    } catch (const core::Exception &e) {
        core::Log::error(e.description());
        const QString collected = FBErrorManager::errorMessage();
        ui::runAlertPanel(QString(), collected.isEmpty() ? e.description() : collected,
                          Panelore::messageForErrorCode(12), QString(), QString());
        return false;
    }
}

bool FBConnectionController::downloadModelFromDatabase()
{
    return false;
}

core::Ref<keelstone::FBModel> FBConnectionController::fbmodel()
{
    // The conversion is kept until invalidateFBModel, so windows asking in between share one
    // database model, including the connection dictionary that createEditingContext sets on it.
    if (!_fbmodel) {
        try {
            _fbmodel = modelry::OBModelConverter::fbmodelForOBModel(_obmodel);
        } catch (const core::Exception &e) {
            FBErrorManager::outputMessage(e.description());
            _fbmodel = nullptr;
        }
    }
    return _fbmodel;
}

void FBConnectionController::invalidateFBModel()
{
    // Nothing is converted here; the next call of fbmodel does that from the object model as it
    // then stands.
    _fbmodel = nullptr;
}

} // namespace panelore
