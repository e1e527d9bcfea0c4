// The stored object model and the schema "_SYSTEM" that follows it, and the classes
// bundles stored beside the model.
#include "FBMetaController.h"

#include "MetaStatements_p.h"

#include <interfacekit/base/Panelore.h>

#include <objectmodel/converter/OBModelConverter.h>
#include <objectmodel/model/OBModel.h>

#include <persistence/archive/FBDeserializer.h>
#include <persistence/archive/FBSerializer.h>
#include <persistence/channel/FBDatabaseChannel.h>
#include <persistence/context/FBEditingContext.h>
#include <persistence/foundation/FBErrorManager.h>
#include <persistence/model/FBEntity.h>
#include <persistence/model/FBModel.h>
#include <persistence/objects/FBObject.h>
#include <persistence/sql/FBSQLExpression.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/files/FileWrapper.h>

#include <platform/core/runtime/Exception.h>
#include <platform/core/runtime/Log.h>
#include <platform/core/serialization/PropertyList.h>
#include <platform/core/text/Format.h>
#include <platform/core/values/CalendarDate.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Number.h>
#include <platform/core/values/String.h>

#include <QUuid>

namespace panelore {

using keelstone::FBObject;
using keelstone::FBSQLExpression;

namespace {

using Statements = std::vector<core::Ref<FBSQLExpression>>;

// Stores the object model and the classes bundles as rows, and changes the schema "_SYSTEM" to
// follow the model. A property list is converted to a database model, compared with the schema
// through the channel, and the resulting statements run before the list itself is saved. The
// reading methods look up one row, take the value out and then end the transaction, in that order.
// Saving and checking share the same conversion and comparison, but the check rolls back and sends
// none of the statements.
const QString ModelEntity = QStringLiteral("_Model_");
const QString PlatformEntity = QStringLiteral("_Platform_");

core::Ref<keelstone::FBModel> databaseModelOf(const core::Ref<core::Array> &propertyList)
{
    return modelry::OBModelConverter::fbmodelForOBModel(
        modelry::OBModel::initWithPropertyList(propertyList));
}

// The statements that bring "_SYSTEM" in line with the model; raises when the schema
// cannot be read, so that nobody takes it for one that needs nothing.
Statements schemaStatements(const core::Ref<keelstone::FBModel> &model,
                            const core::Ref<keelstone::FBDatabaseChannel> &channel,
                            bool allowDestruction)
{
    // An empty list means that the schema already matches, while no result at all means that the
    // comparison was not possible. Callers rely on that difference, so the second case must not be
    // turned into an empty list.
    auto statements =
        FBSQLExpression::statementsToUpdateSchemaForModelDatabaseChannelAllowDestruction(
            meta::SystemUser, model, channel, allowDestruction);
    if (!statements)
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("The schema _SYSTEM could not be read"));
    return *statements;
}

// Whether the user lets the drop statements run.
bool confirmDrops(const Statements &statements)
{
    QStringList drops;
    // The word is looked for anywhere in the text and in any case, so "ALTER TABLE ... DROP COLUMN
    // ..." is listed just like "DROP TABLE ...".
    for (const auto &statement : statements)
        if (statement->statement().contains(QLatin1String("DROP"), Qt::CaseInsensitive))
            drops << statement->statement();
    if (drops.isEmpty())
        return true;
    const QString text =
        core::format(QStringLiteral("You are about to perform the following drop statements:\n\n"
                                    "%@\n\nDo you want to continue?"),
                     drops.join(QStringLiteral(";\n")));
    // "Yes" is the alternate button, so only that explicit choice answers true. "No", or any other
    // result of the panel, counts as a refusal.
    return ui::runAlertPanel(QString(), text, Panelore::localizedString(QStringLiteral("No")),
                             Panelore::localizedString(QStringLiteral("Yes")),
                             QString()) == ui::AlertAlternateReturn;
}

} // namespace

// Prepares the session for schema changes: pessimistic mode is switched on only when it is not on
// yet, then the session user becomes "_SYSTEM". The switch needs the current password, which is
// why setPasswordForUser refreshes _password when the session's own login changes.
void FBMetaController::becomePessimisticSystemUser()
{
    const core::Ref<keelstone::FBDatabaseChannel> channel = _editingContext->databaseChannel();
    if (!channel->isPessimistic())
        channel->setPessimistic();
    channel->setSessionAuthorizationSuperPassword(meta::SystemUser, _password);
}

// The cautious form: the comparison is told not to destroy anything. Drop statements that turn up
// all the same still go through confirmDrops.
bool FBMetaController::setOBModelPropertyList(const core::Ref<core::Array> &propertyList)
{
    return setOBModelPropertyListAllowDestruction(propertyList, false);
}

bool FBMetaController::setOBModelPropertyListAllowDestruction(
    const core::Ref<core::Array> &propertyList, bool allowDestruction)
{
    // Converted before the session is touched, so a list that raises here leaves the session user
    // and the locking mode as they were.
    const core::Ref<keelstone::FBModel> model = databaseModelOf(propertyList);
    becomePessimisticSystemUser();
    const core::Ref<keelstone::FBDatabaseChannel> channel = _editingContext->databaseChannel();
    const Statements statements = schemaStatements(model, channel, allowDestruction);
    // Asked before the first statement is sent. A refusal therefore only has to end the
    // transaction in which the schema was read.
    if (!confirmDrops(statements)) {
        _editingContext->rollback();
        return false;
    }
    executeStatements(statements);
    // Asked for only after the schema statements have run, so that whatever is read through the
    // channel here already shows the changed tables.
    if (const auto keys = FBSQLExpression::statementsToUpdateConstraintsForModelDatabaseChannel(
            meta::SystemUser, model, channel))
        executeStatements(*keys);
    const core::Ref<FBObject> row = modelRow(true);
    const QByteArray bytes = keelstone::FBSerializer::serializePropertyList(propertyList);
    // Empty bytes are the sign that the list could not be serialized. The rollback has to come
    // before the raise, since nothing after the raise runs and the schema statements have already
    // been sent.
    if (bytes.isEmpty()) {
        _editingContext->rollback();
        core::Exception::raise(core::InternalInconsistencyException,
                               QStringLiteral("Invalid propertyList"));
    }
    row->takeValueForKey(core::Data::with(bytes), QStringLiteral("propertyList"));
    row->takeValueForKey(core::CalendarDate::calendarDate(), QStringLiteral("date"));
    _editingContext->saveChanges();
    return true;
}

// Finds the row by the system user's name, which serves as its key. A new row is only inserted
// into the editing context here; it is stored when the caller saves, so a caller passing true must
// go on to saveChanges.
core::Ref<FBObject> FBMetaController::modelRow(bool create)
{
    const core::Ref<FBObject> found =
        lastRow(ModelEntity, {{QStringLiteral("name"), core::str(meta::SystemUser)}});
    if (found || !create)
        return found;
    const core::Ref<FBObject> made =
        FBObject::createObjectForEntity(_editingContext->model()->entityNamed(ModelEntity));
    _editingContext->insertObject(made);
    made->takeValueForKey(core::str(meta::SystemUser), QStringLiteral("name"));
    // The database's identity in document archives: given once, when the row is made.
    made->takeValueForKey(core::str(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
                          QStringLiteral("databaseIdent"));
    return made;
}

core::Ref<core::Array> FBMetaController::obmodelPropertyList()
{
    const core::Ref<FBObject> row = modelRow(false);
    // The bytes are taken from the row while the transaction is still open; after endRead only
    // this reference is used.
    const auto data = row ? core::cast<core::Data>(row->valueForKey(QStringLiteral("propertyList")))
                          : core::Ref<core::Data>();
    endRead();
    if (!data)
        return {};
    core::Id list;
    // The exception is swallowed on purpose: it leaves the list nil, and the test below then tries
    // the older form. A deserializer that answers nil without raising takes the same path.
    try {
        list = keelstone::FBDeserializer::deserializePropertyListFromData(data->bytes());
    } catch (const core::Exception &) {
    }
    if (!list) {
        core::Log::info(QStringLiteral("New deserialization failed. Let's backup to old stuff"));
        if (auto old = core::readSerializedPropertyList(data->bytes()))
            list = *old;
    }
    // When neither form can be read, or the stored value is not an array, the answer is nil, the
    // same as for a missing row.
    return core::cast<core::Array>(list);
}

core::Ref<core::Date> FBMetaController::propertyListDate()
{
    const core::Ref<FBObject> row = modelRow(false);
    const auto date = row ? core::cast<core::Date>(row->valueForKey(QStringLiteral("date")))
                          : core::Ref<core::Date>();
    endRead();
    return date;
}

bool FBMetaController::requiresModificationsAllowDestruction(
    const core::Ref<core::Array> &propertyList, bool allowDestruction)
{
    // Starts as true so that a failed comparison still asks for modifications. An empty statement
    // list turns it to false; two statements, or an exception, leave it true.
    bool needed = true;
    try {
        needed = !schemaStatements(databaseModelOf(propertyList),
                                   _editingContext->databaseChannel(), allowDestruction)
                      .empty();
    } catch (const core::Exception &e) {
        core::Log::warning(e.description());
    }
    // Reached on success and on failure alike, because the catch above does not rethrow. It ends
    // the transaction opened by the comparison.
    _editingContext->rollback();
    return needed;
}

// When no file wrapper can be made from the path, message 1 is put out with the path and the
// bundle already stored stays untouched.
void FBMetaController::setClassesBundleFromPathForPlatform(const QString &path,
                                                           PLATFORM_IDENT platform)
{
    const core::Ref<ui::FileWrapper> wrapper = ui::FileWrapper::initWithPath(path);
    if (!wrapper) {
        keelstone::FBErrorManager::outputMessage(
            core::format(Panelore::messageForErrorCode(1), path));
        return;
    }
    setClassesBundleForPlatform(wrapper->serializedRepresentation(), platform);
}

void FBMetaController::setClassesBundleForPlatform(const core::Ref<core::Data> &data,
                                                   PLATFORM_IDENT platform)
{
    const core::Ref<FBObject> model = modelRow(true);
    core::Ref<FBObject> entry;
    if (const auto platforms =
            core::cast<core::Array>(model->valueForKey(QStringLiteral("platforms"))))
        for (const core::Id &object : *platforms) {
            auto candidate = core::cast<FBObject>(object);
            // The stored identifier is compared by way of its text, so a stored 1 becomes "1",
            // then 1, and matches GNUSTEP_SOLARIS. The loop runs to the end, so the last match is
            // taken, as lastRow does for the reading methods.
            if (candidate &&
                core::textOf(candidate->valueForKey(QStringLiteral("platformIdent"))).toInt() ==
                    platform)
                entry = candidate;
        }
    // The first bundle for a platform makes its entry and links it to the model row from both
    // sides; later calls overwrite that entry's bundle and date.
    if (!entry) {
        entry =
            FBObject::createObjectForEntity(_editingContext->model()->entityNamed(PlatformEntity));
        model->addObjectToBothSidesOfRelationshipWithKey(entry, QStringLiteral("platforms"));
        entry->takeValueForKey(core::Number::withInt(platform), QStringLiteral("platformIdent"));
    }
    entry->takeValueForKey(data, QStringLiteral("classesBundle"));
    entry->takeValueForKey(core::CalendarDate::calendarDate(), QStringLiteral("date"));
    // Read back from the entry rather than tested on the argument, so nil and zero-length data are
    // both reported with message 2. The report does not end the method.
    const auto stored = core::cast<core::Data>(entry->valueForKey(QStringLiteral("classesBundle")));
    if (!stored || stored->length() == 0)
        keelstone::FBErrorManager::errorCodeProject(2, QStringLiteral("Panelore"));
    _editingContext->saveChanges();
}

// The key path "model.name" crosses the relationship to the model row, so only entries belonging
// to the "_SYSTEM" model are considered.
core::Ref<FBObject> FBMetaController::platformRow(PLATFORM_IDENT platform)
{
    return lastRow(PlatformEntity,
                   {{QStringLiteral("model.name"), core::str(meta::SystemUser)},
                    {QStringLiteral("platformIdent"), core::Number::withInt(platform)}});
}

core::Ref<core::Data> FBMetaController::classesBundleForPlatform(PLATFORM_IDENT platform)
{
    // A missing entry and an entry without a bundle both give nil.
    const core::Ref<FBObject> row = platformRow(platform);
    const auto data =
        row ? core::cast<core::Data>(row->valueForKey(QStringLiteral("classesBundle")))
            : core::Ref<core::Data>();
    endRead();
    return data;
}

core::Ref<core::Date> FBMetaController::classesBundleDateForPlatform(PLATFORM_IDENT platform)
{
    const core::Ref<FBObject> row = platformRow(platform);
    const auto date = row ? core::cast<core::Date>(row->valueForKey(QStringLiteral("date")))
                          : core::Ref<core::Date>();
    endRead();
    return date;
}

} // namespace panelore
