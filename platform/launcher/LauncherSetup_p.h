#pragma once

// What the launcher sets up before it serves: the account that runs the servers, its
// private folders, its log, and the stored launcher password.
#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace launcher {

struct Account
{
    uid_t uid = 0;
    gid_t gid = 0;
    QString name;
};

// The servers' account: `runAs` (default "postgres") when the launcher is root, which the
// servers refuse to be; else the launcher's own.
core::Result<Account> serverAccount(const QString &runAs);

// The launcher's folders: its socket folder (its own account's), the servers' socket
// folder and the data folder (the servers' account's), all private, as are the folders
// made on the way to them. A folder above them that others may write to is refused.
core::Result<void> prepareFolders(const QString &socketFolder, const QString &serverSocketFolder,
                                  const QString &dataFolder, const Account &servers);

// One launcher per data folder: an exclusive lock held until the launcher ends (the
// kernel releases it when it dies), naming the holder's process for the next one.
core::Result<void> lockDataFolder(const QString &dataFolder);

// Where there is no system log, the launcher's log goes to a file in its data folder, so
// that the reasons of failures are kept.
void logToFileWithoutSystemLog(const QString &dataFolder);

// The launcher password, kept as salt and derived key in the data folder.
class LauncherPassword
{
public:
    explicit LauncherPassword(QString dataFolder)
        : _file(dataFolder + QStringLiteral("/launcher.json"))
    {
    }
    void load();
    [[nodiscard]] core::Result<void> set(const QString &password);
    [[nodiscard]] const QByteArray &salt() const { return _salt; }
    [[nodiscard]] const QByteArray &key() const { return _key; }

private:
    QString _file;
    QByteArray _salt;
    QByteArray _key;
};

// Writes a file without following links; one the servers read is given to their account.
bool writePrivateFile(const QString &path, const QByteArray &content, mode_t mode,
                      uid_t owner = uid_t(-1), gid_t group = gid_t(-1));
// Removes a folder tree without following links.
bool removeTree(const QString &path);

} // namespace launcher
