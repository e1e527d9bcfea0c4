#pragma once

#include <platform/dbclient/launcherprotocol/LauncherProcess.h>

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace modelrytool {

// A launcher of its own for a demonstration: its folders in a new private folder, its
// socket named to this process's database clients while it lives, so that the user's
// databases are never touched. It is a child of this process and ends with it; the
// folder goes with the launcher. As root the servers run as "postgres", which must pass
// through the folder.
class DemoLauncher
{
public:
    DemoLauncher();
    ~DemoLauncher();
    DemoLauncher(const DemoLauncher &) = delete;
    DemoLauncher &operator=(const DemoLauncher &) = delete;

    // It serves; otherwise error() says why not.
    [[nodiscard]] bool ok() const { return _process.has_value(); }
    [[nodiscard]] const QString &error() const { return _error; }

private:
    void setEnvironment(const char *name, const QByteArray &value);
    void start(const QString &socketPath);

    QString _root;
    QString _error;
    std::optional<dbclient::LauncherProcess> _process;
    std::vector<std::pair<QByteArray, QByteArray>> _saved; // what the environment held
};

} // namespace modelrytool
