#pragma once

#include <platform/ui/UIExport.h>

#include <platform/core/runtime/Result.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

#include <sys/types.h>

class QSocketNotifier;

namespace ui::detail {

// The paths of a hand-over message: each complete path (ended by a NUL byte), decoded as
// UTF-8; an unfinished rest and empty paths are left out.
[[nodiscard]] UI_EXPORT QStringList handOverPaths(QByteArrayView message);

// The channel through which a second start of the application hands the paths of its
// command line to the running one: a local stream socket in the user's private runtime
// folder, named after the program. A message is the UTF-8 paths, each ended by a NUL byte,
// up to the end of the stream. The listener takes only connections of its own user.
class HandOverServer
{
public:
    using PathHandler = std::function<void(const QStringList &paths)>;
    using PeerCheck = std::function<core::Result<uid_t>(int fd)>;

    HandOverServer(PathHandler handler, PeerCheck check);
    ~HandOverServer();
    HandOverServer(const HandOverServer &) = delete;
    HandOverServer &operator=(const HandOverServer &) = delete;

    // The socket's path for this program; empty when the runtime folder cannot be had.
    [[nodiscard]] static QString socketPath();
    // Sends the paths to a running listener; whether one took them.
    [[nodiscard]] static bool send(const QStringList &paths);
    // Binds and listens; the reason when it cannot.
    [[nodiscard]] core::Result<void> listen();

    // A message longer than this is refused.
    static constexpr qsizetype MaxMessage = 1 << 20;

private:
    struct Connection;
    void accept();
    void read(int fd);
    void drop(int fd);

    PathHandler _handler;
    PeerCheck _check;
    int _fd = -1;
    QString _path;
    std::unique_ptr<QSocketNotifier> _notifier;
    std::map<int, std::unique_ptr<Connection>> _connections;
};

} // namespace ui::detail
