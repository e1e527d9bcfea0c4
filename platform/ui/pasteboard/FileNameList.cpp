#include "FileNameList.h"

#include <QUrl>

namespace ui {

namespace {

bool isThisMachine(const QUrl &url)
{
    const QString host = url.host();
    return host.isEmpty() || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
}

} // namespace

QStringList readFileNameList(QByteArrayView uriList)
{
    QStringList paths;
    for (QByteArrayView line : uriList.toByteArray().split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line.toByteArray(), QUrl::StrictMode);
        // Dropped and pasted lists become paths that are copied and converted: only files
        // of this machine may, never a path made up from another host's URL.
        if (!url.isValid() ||
            url.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0 ||
            !isThisMachine(url))
            continue;
        const QString path = url.path(QUrl::FullyDecoded);
        if (!path.startsWith(u'/') || path.contains(QChar(0)))
            continue;
        paths.append(path);
    }
    return paths;
}

QByteArray writeFileNameList(const QStringList &paths)
{
    QByteArray list;
    for (const QString &path : paths) {
        list += QUrl::fromLocalFile(path).toEncoded();
        list += "\r\n";
    }
    return list;
}

} // namespace ui
