#pragma once

#include <platform/ui/files/Workspace.h>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <vector>

// Stands in for the desktop's opener in every GUI test program (the test main installs
// it): it records what the workspace would open or start and opens nothing.
class WorkspaceRecorder final : public ui::WorkspaceOpener
{
public:
    struct Call
    {
        QString program; // empty for an opened URL
        QStringList arguments;
        QUrl url;
    };

    static WorkspaceRecorder &shared();

    bool openURL(const QUrl &url) override;
    bool launchApplication(const QString &program, const QStringList &arguments) override;

    [[nodiscard]] const std::vector<Call> &calls() const { return _calls; }
    void clear() { _calls.clear(); }

private:
    std::vector<Call> _calls;
};
