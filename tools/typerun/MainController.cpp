#include "MainController.h"

#include <tools/common/FilterRunner.h>
#include <tools/common/JobDictionary.h>

#include <platform/core/runtime/Class.h>
#include <platform/core/runtime/Exception.h>
#include <platform/core/values/Dictionary.h>

#include <QFileInfo>

namespace typerun {

CORE_DEFINE_CLASS(MainController, jobtool::MainController, "TyperunMainController") {}

void MainController::typerun()
{
    const core::Ref<core::Dictionary> job = userInfo();
    const QFileInfo file(jobtool::stringForKey(job, QStringLiteral("path")));
    const bool makeIndex = jobtool::isSwitchSet(job, QStringLiteral("makeIndex"));
    // The settings are the job's own ("userDefaults"); the tool's settings file is never read.
    // The filter list is the one setting read here, so it is taken from them directly.
    const core::Id filters = jobtool::jobSettings(job)->objectForKey(QStringLiteral("filters"));
    try {
        jobtool::runFilterInFilters(*this, filters,
                                    jobtool::stringForKey(job, QStringLiteral("filter")), makeIndex,
                                    file.completeBaseName(), file.absolutePath());
    } catch (const core::Exception &e) {
        printString(e.description() + u'\n');
    }
}

} // namespace typerun
