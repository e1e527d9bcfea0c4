/*
 * Runs one import: the job dictionary gives the login, the path and the record switch, the file's
 * bytes go to the unarchiver, and that fills the job's editing context. Nothing reaches the
 * database until the single save, so an exception before it leaves the rows as they were.
 */
#include "MainController.h"

#include <tools/common/JobDictionary.h>
#include <tools/common/JobEditingContext.h>

#include <document/archive/ObjectUnarchiver.h>

#include <persistence/context/FBEditingContext.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace inbringer {

CORE_DEFINE_CLASS(MainController, jobtool::MainController, "InbringerMainController") {}

MainController::MainController() = default;

MainController::~MainController() = default;

void MainController::inbringer()
{
    const core::Ref<core::Dictionary> job = userInfo();
    jobtool::JobEditingContext editing(job);
    const bool ignoreRecords = jobtool::isSwitchSet(job, QStringLiteral("ignoreRecords"));
    const QString path = jobtool::stringForKey(job, QStringLiteral("path"));
    // An empty path takes the same way out as an unreadable file: a FileReadError line and a
    // normal return, not an exception.
    const auto data =
        path.isEmpty() ? nullptr : core::FileManager::defaultManager()->contentsAtPath(path);
    printLocalizedString(QStringLiteral("ImportingFromFile"));
    if (!data) {
        printLocalizedStringArgument(QStringLiteral("FileReadError"), core::Id(core::str(path)));
        return;
    }
    // The reader checks the whole archive before its first change and raises on a refusal:
    // nothing is saved then.
    const core::Ref<core::Array> roots =
        tessaline::ObjectUnarchiver::unarchivedObjectsEditingContextIgnoreRecords(
            data->bytes(), core::Ref<keelstone::FBEditingContext>(&editing.context()),
            ignoreRecords);
    // Has to precede the count: if the save raises, no ImportedObjects line claims success.
    editing.context().saveChanges();
    // Counts roots only: a book and two documents report 3, whatever chapters came with them.
    printLocalizedStringArgument(QStringLiteral("ImportedObjects"),
                                 core::Id(core::str(QString::number(roots ? roots->count() : 0))));
}

} // namespace inbringer
