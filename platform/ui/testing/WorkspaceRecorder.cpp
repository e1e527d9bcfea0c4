/*
 * Adds each request to one process-wide list and answers true, so callers go on as if it had
 * worked.
 */
#include "WorkspaceRecorder.h"

WorkspaceRecorder &WorkspaceRecorder::shared()
{
    static WorkspaceRecorder recorder;
    return recorder;
}

bool WorkspaceRecorder::openURL(const QUrl &url)
{
    _calls.push_back({{}, {}, url});
    return true;
}

bool WorkspaceRecorder::launchApplication(const QString &program, const QStringList &arguments)
{
    _calls.push_back({program, arguments, {}});
    return true;
}
