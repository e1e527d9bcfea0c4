/*
 * Loads a model by gathering a folder and the super models it names into one mutable collector
 * dictionary, then handing the result to initializeFromPropertyList. The super model is read
 * before the folder's own entries, so the sub-model's path, adaptor and connection replace the
 * inherited ones and its entities extend those already collected. Read faults are logged and end
 * in a nil model. Writing goes the other way: index first, then one file per entity, with failures
 * reported through addModelErrorMessage.
 */
#include "FBModel.h"

#include "FBEntity.h"
#include "ModelResources_p.h"
#include "PropertyListValues_p.h"

#include <platform/core/values/Data.h>
#include <platform/core/values/Encoding.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>

#include <QStringDecoder>

// Model folders: an index file and one property list per entity, read by name or path
// (with the super models they name) and written back.

namespace keelstone {

using namespace detail;

namespace {

const QString EntityDicKey = QStringLiteral("entityDic");

// A folder's file as a dictionary with mutable containers; nil, after logging why, when
// it is missing or no dictionary. Files are UTF-8 (which the writer's ASCII is), UTF-16
// with a byte-order mark, or the NEXTSTEP set of older folders.
core::Ref<core::MutableDictionary> readFolderFile(const QString &path)
{
    core::Ref<core::Data> data = core::FileManager::defaultManager()->contentsAtPath(path);
    // A file without contents gives nil with no log entry here; both callers log the path
    // themselves.
    if (!data)
        return {};
    QByteArray bytes = data->bytes();
    // The byte-order mark is tested first because 0xFF and 0xFE cannot occur in valid UTF-8: such
    // a file would otherwise fall into the NEXTSTEP branch. Whichever way is taken, the parser
    // below gets UTF-8.
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        QStringDecoder decoder(QStringDecoder::Utf16);
        bytes = QString(decoder(bytes)).toUtf8();
    } else if (!core::isValidUtf8(bytes)) {
        auto text = core::decodeText(bytes, core::StringEncoding::NEXTSTEP);
        if (!text.ok()) {
            core::Log::error(QStringLiteral("%1: %2").arg(path, text.error()));
            return {};
        }
        bytes = text.value().toUtf8();
    }
    auto plist = core::readPropertyList(bytes, core::PlistMutability::MutableContainers);
    if (!plist.ok()) {
        core::Log::error(QStringLiteral("%1: %2").arg(path, plist.error()));
        return {};
    }
    // A well-formed list whose root is an array or a string parses without error, so the root's
    // type needs its own test.
    auto dictionary = core::cast<core::MutableDictionary>(plist.value());
    if (!dictionary)
        core::Log::error(QStringLiteral("%1: not a dictionary").arg(path));
    return dictionary;
}

// An entity's name becomes a file name in the folder: it must not lead out of it.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(QChar(0));
}

// Both placeholders are filled in one arg call, so a folder path that itself contains %2 stays as
// it is. The name is not checked here; callers test it with isPlainFileName before they touch the
// file. For "/m/Shop" and "Order" the result is "/m/Shop/Order.plist".
QString entityFilePath(const QString &folder, const QString &name)
{
    return QStringLiteral("%1/%2.plist").arg(folder, name);
}

// Changes the collected entity in place and keeps duplicates: with [id, name] stored and [name,
// price] added, the list becomes [id, name, name, price]. initializeFromPropertyList later passes
// over the second name because the entity already has the first.
void appendEntries(core::MutableDictionary &into, const core::Dictionary &from, const char *key)
{
    auto more = plArray(from, key);
    if (!more)
        return;
    auto existing = core::cast<core::MutableArray>(into.objectForKey(key));
    // A missing or immutable array is replaced by a mutable one, which must be stored back under
    // the key or the additions would be lost with the local reference.
    if (!existing) {
        auto plain = plArray(into, key);
        existing = plain ? core::cast<core::MutableArray>(plain->mutableCopy())
                         : core::make<core::MutableArray>();
        into.setObjectForKey(existing, QString::fromLatin1(key));
    }
    existing->addObjectsFromArray(more);
}

// Folders being read, innermost last: a super model that names a folder already being
// read would recurse without end.
QStringList &foldersBeingRead()
{
    static QStringList folders;
    return folders;
}

// Keeps a path on the list while its folder is being read. The destructor takes it off on failure
// returns and exceptions too, so a failed read does not block a later one. Copying is disabled
// because a second destructor call would remove another folder's entry.
struct FolderReadGuard
{
    explicit FolderReadGuard(const QString &path) { foldersBeingRead().append(path); }
    ~FolderReadGuard() { foldersBeingRead().removeLast(); }
    FolderReadGuard(const FolderReadGuard &) = delete;
    FolderReadGuard &operator=(const FolderReadGuard &) = delete;
};

// The table of entities keyed by name becomes a plain array, since the builder takes the name from
// the entity's own file. The path and adaptor name are left out; the init methods fetch them from
// the collector afterwards.
core::Ref<core::Dictionary> modelPropertyListOf(const core::MutableDictionary &collector)
{
    auto pl = core::make<core::MutableDictionary>();
    auto entityDic = plDictionary(collector, "entityDic");
    pl->setObjectForKey(entityDic ? entityDic->allValues() : core::make<core::Array>(),
                        QStringLiteral("entities"));
    if (auto connection = plDictionary(collector, "connectionDictionary"))
        pl->setObjectForKey(connection, QStringLiteral("connectionDictionary"));
    return pl;
}

} // namespace

bool FBModel::readModelNamedCollectorIgnoreTables(
    const QString &name, const core::Ref<core::MutableDictionary> &collector, bool ignoreTables)
{
    QString path = pathForModelResource(name, QStringLiteral("eomodeld"));
    if (path.isNull())
        return false;
    return readModelWithPathCollectorIgnoreTables(path, collector, ignoreTables);
}

// Returns false as soon as one file cannot be used, leaving what was gathered so far in the
// collector, which the init methods then discard.
bool FBModel::readModelWithPathCollectorIgnoreTables(
    const QString &path, const core::Ref<core::MutableDictionary> &collector, bool ignoreTables)
{
    CORE_ASSERT(collector);
    const QString indexPath = path + QStringLiteral("/index.eomodeld");
    auto index = readFolderFile(indexPath);
    // The recursive call for a super model gets the same collector, so the entity table may
    // already exist and is then shared, not replaced.
    auto entityDic = core::cast<core::MutableDictionary>(collector->objectForKey(EntityDicKey));
    if (!entityDic) {
        entityDic = core::make<core::MutableDictionary>();
        collector->setObjectForKey(entityDic, EntityDicKey);
    }
    if (!index || index->isEmpty()) {
        core::Log::error(QStringLiteral("%1 could not be opened!").arg(indexPath));
        return false;
    }
    // The check must come before the guard adds this path, or a folder would find itself. If A
    // names B and B names A, the list holds A and B when A comes up again, and the read stops
    // there.
    if (foldersBeingRead().contains(path)) {
        core::Log::error(QStringLiteral("%1 is its own super model!").arg(path));
        return false;
    }
    FolderReadGuard guard(path);

    // Reading the super model before setting the keys below lets this folder's values win: with A
    // on top of B, path is first B's and then A's. An adaptor name or connection missing here
    // keeps the inherited one.
    QString superModel = plText(*index, "superModel");
    if (!superModel.isNull() &&
        !readModelNamedCollectorIgnoreTables(superModel, collector, ignoreTables))
        return false;

    collector->setObjectForKey(core::str(path), QStringLiteral("path"));
    QString adaptorName = plText(*index, "adaptorName");
    if (!adaptorName.isNull())
        collector->setObjectForKey(core::str(adaptorName), QStringLiteral("adaptorName"));
    if (auto connection = plDictionary(*index, "connectionDictionary"))
        collector->setObjectForKey(connection->mutableCopy(),
                                   QStringLiteral("connectionDictionary"));

    auto entries = plArray(*index, "entities");
    if (!entries)
        return true;
    for (const core::Id &item : *entries) {
        auto entry = core::cast<core::Dictionary>(item);
        QString name = entry ? plText(*entry, "name") : QString();
        QString filePath = entityFilePath(path, name);
        // An entry that is no dictionary gives a null name, which isPlainFileName rejects, so it
        // fails the read like a missing file.
        auto file = isPlainFileName(name) ? readFolderFile(filePath) : nullptr;
        if (!file) {
            core::Log::error(QStringLiteral("%1 could not be opened!").arg(filePath));
            return false;
        }
        // With ignoreTables set, an entity is kept when the userInfo in its file has the kind
        // "view"; one without userInfo is passed over.
        if (ignoreTables) {
            auto info = plDictionary(*file, "userInfo");
            if (!info || info->stringForKey(u"kind") != u"view")
                continue;
        }
        // The first file for a name becomes the stored entity as it is. A later one adds its
        // attributes and relationships, while its other keys, such as externalName, give way to
        // the stored ones.
        auto stored = core::cast<core::MutableDictionary>(entityDic->objectForKey(name));
        if (!stored) {
            entityDic->setObjectForKey(file, name);
            continue;
        }
        // A sub-model extends an entity of its super model.
        appendEntries(*stored, *file, "attributes");
        appendEntries(*stored, *file, "relationships");
    }
    return true;
}

namespace {

// Builds a model from what a folder read collected; a name clash among the files makes
// the read fail like any other fault of the files.
bool buildFromCollector(FBModel &model, const core::MutableDictionary &collector)
{
    // An exception can leave the model partly filled; the callers give it up when this returns
    // false.
    try {
        return model.initializeFromPropertyList(modelPropertyListOf(collector));
    } catch (const core::Exception &e) {
        core::Log::error(e.reason());
        return false;
    }
}

} // namespace

core::Ref<FBModel> FBModel::initWithModelName(const QString &name, bool ignoreTables)
{
    auto model = core::make<FBModel>();
    auto collector = core::make<core::MutableDictionary>();
    if (readModelNamedCollectorIgnoreTables(name, collector, ignoreTables) &&
        buildFromCollector(*model, *collector)) {
        // The property list carries neither value, so they are set once the build has succeeded.
        // With super models the path is that of the folder asked for.
        model->_adaptorName = plText(*collector, "adaptorName");
        model->_path = plText(*collector, "path");
        return model;
    }
    core::Log::error(QStringLiteral("Model %1 could not be created from file!").arg(name));
    return {};
}

// Takes the folder path as given, without a resource lookup, and keeps tables as well as views.
core::Ref<FBModel> FBModel::initWithPath(const QString &path)
{
    auto model = core::make<FBModel>();
    auto collector = core::make<core::MutableDictionary>();
    if (readModelWithPathCollectorIgnoreTables(path, collector, false) &&
        buildFromCollector(*model, *collector)) {
        model->_adaptorName = plText(*collector, "adaptorName");
        model->_path = plText(*collector, "path");
        return model;
    }
    core::Log::error(QStringLiteral("Model could not be created from file %1!").arg(path));
    return {};
}

// Failing to create the folder raises an exception, while a failed file write returns false and
// leaves the files written before it. Files of removed entities are not deleted, which a later
// read does not notice because it opens the files the index names.
bool FBModel::writeToFile(const QString &path) const
{
    core::FileManager *fm = core::FileManager::defaultManager();
    bool isDirectory = false;
    if (!fm->fileExistsAtPath(path, &isDirectory) || !isDirectory) {
        if (!fm->createDirectoryAtPath(path)) {
            QString text = QStringLiteral("%1 could not be created!").arg(path);
            addModelErrorMessage(text);
            core::Exception::raise(core::InternalInconsistencyException, text);
        }
    }
    auto write = [fm](const QString &file, const core::Id &plist) {
        auto data = core::Data::with(core::writePropertyList(plist, core::PlistLayout::Indented));
        if (fm->createFileAtPathContents(file, data))
            return true;
        addModelErrorMessage(QStringLiteral("%1 could not be created!").arg(file));
        return false;
    };
    // The index has no superModel entry: entities taken from super models are already among
    // entities() and get files of their own.
    if (!write(path + QStringLiteral("/index.eomodeld"), indexFileProperties()))
        return false;
    for (const auto &e : entities()) {
        QString file = entityFilePath(path, e->name());
        // The same name test as on reading, since a name like "a/b" would put the file in another
        // folder and the reader would refuse it.
        if (!isPlainFileName(e->name())) {
            addModelErrorMessage(QStringLiteral("%1 could not be created!").arg(file));
            return false;
        }
        if (!write(file, e->propertyList()))
            return false;
    }
    return true;
}

} // namespace keelstone
