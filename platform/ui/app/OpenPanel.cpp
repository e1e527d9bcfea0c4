/*
 * Adds the opening side of the file panels on top of SavePanel. The setters write flags into the
 * Parts kept by the base class, and both run methods go to the inherited runPanel with its opening
 * argument true, which reads those flags as it sets up the dialog. Flags must therefore be set
 * before a run, and filenames() is read after it.
 */
#include "OpenPanel.h"

#include "SavePanel_p.h"

#include <platform/core/runtime/Class.h>
#include <platform/core/values/Array.h>
#include <platform/core/values/String.h>

namespace ui {

CORE_DEFINE_CLASS(OpenPanel, SavePanel, "OpenPanel")
{
    c.alias(QStringLiteral("NSOpenPanel"));
}

OpenPanel::OpenPanel() = default;

OpenPanel::~OpenPanel() = default;

core::Ref<OpenPanel> OpenPanel::openPanel()
{
    return core::make<OpenPanel>();
}

int OpenPanel::runModalForDirectoryFileTypes(const QString &directory, const QString &file,
                                             const QStringList &types)
{
    return runPanel(directory, file, types, true);
}

int OpenPanel::runModalForTypes(const QStringList &types)
{
    return runPanel(QString(), QString(), types, true);
}

core::Ref<core::Array> OpenPanel::filenames() const
{
    // A new array is built on each call. It is empty after a run the user cancels, because
    // runPanel clears chosen before it goes modal.
    std::vector<core::Id> list;
    for (const QString &path : parts().chosen)
        list.push_back(core::str(path));
    return core::Array::with(std::move(list));
}

} // namespace ui

namespace ui {

void OpenPanel::setCanChooseFiles(bool flag)
{
    parts().canChooseFiles = flag;
}

bool OpenPanel::canChooseFiles() const
{
    return parts().canChooseFiles;
}

void OpenPanel::setCanChooseDirectories(bool flag)
{
    parts().canChooseDirectories = flag;
}

bool OpenPanel::canChooseDirectories() const
{
    return parts().canChooseDirectories;
}

void OpenPanel::setAllowsMultipleSelection(bool flag)
{
    parts().multiple = flag;
}

bool OpenPanel::allowsMultipleSelection() const
{
    return parts().multiple;
}

} // namespace ui
