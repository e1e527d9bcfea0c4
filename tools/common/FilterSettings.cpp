// The filter runner over the installed settings' "filters".
#include "FilterRunner.h"

#include <document/settings/FBUserDefaults.h>

#include <platform/core/values/String.h>

namespace jobtool {

namespace {

// Looks the list up anew on each call, so a changed setting takes effect with the next filter.
core::Id filtersSetting()
{
    return tessaline::FBUserDefaults::standardUserDefaults()->objectForKey(
        QStringLiteral("filters"));
}

} // namespace

// Null and empty results keep the meanings they have in filterProgramInFilters.
QString filterProgram(const QString &filterName, bool makeIndex)
{
    return filterProgramInFilters(filtersSetting(), filterName, makeIndex);
}

// The list goes on unchecked; the lookup treats anything but an array as having no entries.
void runFilter(MainController &controller, const QString &filterName, bool makeIndex,
               const QString &argument, const QString &directory)
{
    runFilterInFilters(controller, filtersSetting(), filterName, makeIndex, argument, directory);
}

} // namespace jobtool
