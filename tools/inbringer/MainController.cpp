#include "MainController.h"

#include <tools/common/JobDictionary.h>
#include <tools/common/JobEditingContext.h>

#include <persistence/context/FBEditingContext.h>

#include <platform/core/io/FileManager.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Dictionary.h>
#include <platform/core/values/String.h>

namespace inbringer {

CORE_DEFINE_CLASS(MainController, jobtool::MainController, "InbringerMainController") {}

namespace {

// The archive's objects inserted into the context; the root objects. Raises the
// invalid-argument exception for data that is no archive or an archive the reader refuses,
// before the context has changed.
core::Ref<core::Array> unarchivedObjects(const core::Ref<core::Data> &data,
                                         keelstone::FBEditingContext &context, bool ignoreRecords)
{
    // SEAM: the document archive reader is not on this branch yet.
    (void)data;
    (void)context;
    (void)ignoreRecords;
    core::Exception::raise(core::InvalidArgumentException,
                           QStringLiteral("The document archive reader is missing"));
}

} // namespace

MainController::MainController() = default;

MainController::~MainController() = default;

void MainController::inbringer()
{
    const core::Ref<core::Dictionary> job = userInfo();
    jobtool::JobEditingContext editing(job);
    const bool ignoreRecords = jobtool::isSwitchSet(job, QStringLiteral("ignoreRecords"));
    const QString path = jobtool::stringForKey(job, QStringLiteral("path"));
    const auto data =
        path.isEmpty() ? nullptr : core::FileManager::defaultManager()->contentsAtPath(path);
    printLocalizedString(QStringLiteral("ImportingFromFile"));
    if (!data) {
        printLocalizedStringArgument(QStringLiteral("FileReadError"), core::Id(core::str(path)));
        return;
    }
    const core::Ref<core::Array> roots = unarchivedObjects(data, editing.context(), ignoreRecords);
    editing.context().saveChanges();
    printLocalizedStringArgument(QStringLiteral("ImportedObjects"),
                                 core::Id(core::str(QString::number(roots ? roots->count() : 0))));
}

} // namespace inbringer
