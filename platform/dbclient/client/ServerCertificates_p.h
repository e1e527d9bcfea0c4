#pragma once

// The certificates of network servers, trusted on first use: the first connection to a
// host and port keeps the server's certificate, and every later one accepts that
// certificate alone, so a server put in its place learns nothing of a login.
#include <platform/core/runtime/Result.h>

#include <QString>

namespace dbclient::detail {

// Where the certificate of `host`:`port` is kept (a file of the user's private settings
// folder, which may not exist yet).
[[nodiscard]] QString pinnedCertificatePath(const QString &host, int port);

// The file of the certificate to trust for `host`:`port`: the kept one, or, on first use,
// the one the server shows now (kept with mode 0600).
[[nodiscard]] core::Result<QString> pinnedCertificate(const QString &host, int port);

// What to tell when a server shows another certificate than the kept one.
[[nodiscard]] QString changedCertificateMessage(const QString &host, int port);

} // namespace dbclient::detail
