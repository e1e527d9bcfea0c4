/*
 * Limits a table view to dropped files and puts a question before its delete action. Registering
 * "delete:" here makes an action sent by name arrive at the asking override, which passes on to
 * the base class only after consent.
 */
#include "SessionTableView.h"

#include <app/application/AppStrings.h>

#include <platform/ui/app/Alert.h>
#include <platform/ui/pasteboard/Pasteboard.h>

#include <platform/core/io/InstallPaths.h>
#include <platform/core/runtime/Class.h>
#include <platform/core/text/Format.h>

namespace quillary {

CORE_DEFINE_CLASS(SessionTableView, panelore::FBTableView, "SessionTableView")
{
    c.method("delete:", &SessionTableView::delete_);
}

SessionTableView::SessionTableView() = default;

SessionTableView::SessionTableView(const core::Rect &frame) : panelore::FBTableView(frame) {}

SessionTableView::~SessionTableView() = default;

QStringList SessionTableView::acceptedPboardTypes() const
{
    return {ui::FilenamesPboardType};
}

void SessionTableView::delete_(const core::Id &sender)
{
    const core::Argument count[] = {core::Argument::fromInt(numberOfSelectedRows())};
    const QString message =
        core::format(localizedString(QStringLiteral("ReallyDeleteItems")), count);
    // "Yes" is the alternate button, not the default one, so only AlertAlternateReturn goes on to
    // delete. Every other result leaves the rows alone.
    if (ui::runAlertPanel(
            core::InstallPaths::processName(), message, localizedString(QStringLiteral("No")),
            localizedString(QStringLiteral("Yes")), QString()) != ui::AlertAlternateReturn)
        return;
    panelore::FBTableView::delete_(sender);
}

} // namespace quillary
