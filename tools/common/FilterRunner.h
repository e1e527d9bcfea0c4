#pragma once

#include <tools/common/JobtoolExport.h>

#include <platform/core/runtime/Fwd.h>

#include <QString>

namespace jobtool {

class MainController;

// Runs the LaTeX filter of the job's settings over a tree: the last entry of the "filters"
// setting named `filterName`, its program "path", or that path with "WithIndex" appended
// when `makeIndex` is set and such a file exists. Prints "CompilingLaTeX", starts the
// program with the one argument in the directory (standard input and error inherited, so
// the filter reads what the user types into the job's log), relays its standard output to
// the gate as UTF-8 text chunk by chunk until it ends, and waits for it; its exit status is
// not examined. With no such entry, or a program that cannot be started, the task raises.
JOBTOOL_EXPORT void runFilter(MainController &controller, const QString &filterName, bool makeIndex,
                              const QString &argument, const QString &directory);

// The filter's program as above; null when no entry has the name.
[[nodiscard]] JOBTOOL_EXPORT QString filterProgram(const QString &filterName, bool makeIndex);

// The same two over a "filters" list given as it stands in the settings (nil or anything but
// an array: no entry), for a tool that reads its job's settings without installing them.
JOBTOOL_EXPORT void runFilterInFilters(MainController &controller, const core::Id &filters,
                                       const QString &filterName, bool makeIndex,
                                       const QString &argument, const QString &directory);
[[nodiscard]] JOBTOOL_EXPORT QString filterProgramInFilters(const core::Id &filters,
                                                            const QString &filterName,
                                                            bool makeIndex);

} // namespace jobtool
