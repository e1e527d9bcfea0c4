#include "FBStringExtension.h"

#include <platform/core/Encoding.h>

#include <QFile>

namespace keelstone {

std::optional<QString> stringWithContentsOfFile(const QString &path, bool prepareForApache)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    auto decoded = core::decodeText(bytes, core::StringEncoding::UTF8);
    QString text = decoded ? decoded.value() : QString::fromLatin1(bytes);
    if (prepareForApache)
        text.replace(u'\r', u'\n');
    return text;
}

QString stringWithCharacter(char16_t c)
{
    return QString(QChar(c));
}

QString stringByChaining(const QString &s, int count)
{
    return count > 0 ? s.repeated(count) : QString();
}

QString fixPropertyListString(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\\' && !out.isEmpty() && out.back() == u'\\')
            continue; // a run of backslashes ends as one
        if (c == u'}' && !out.isEmpty() && out.back() == u'"')
            out.append(u';');
        out.append(c);
    }
    return out;
}

QString stringAfterRemovingFirstCharacter(const QString &s)
{
    return s.isEmpty() ? s : s.mid(1);
}

QString stringAfterRemovingLastCharacter(const QString &s)
{
    return s.isEmpty() ? s : s.left(s.size() - 1);
}

QString stringAfterRemovingTailingLinefeed(const QString &s)
{
    return s.endsWith(u'\n') ? s.left(s.size() - 1) : s;
}

QString stringAfterAddingTailingLinefeed(const QString &s)
{
    return s + u'\n';
}

QString stringAfterReplacingAllOccurancesOfString(const QString &s, const QString &search,
                                                  const QString &replacement)
{
    if (search.isEmpty())
        return s;
    QString out = s;
    qsizetype pos = 0;
    while ((pos = out.indexOf(search, pos)) >= 0) {
        out.replace(pos, search.size(), replacement);
        pos += replacement.size();
    }
    return out;
}

QString stringAfterRemovingAllOccurancesOfString(const QString &s, const QString &search)
{
    return stringAfterReplacingAllOccurancesOfString(s, search, QString());
}

int numberOfOccurancesOfString(const QString &s, const QString &search)
{
    if (search.isEmpty())
        return 0;
    int n = 0;
    for (qsizetype pos = s.indexOf(search); pos >= 0; pos = s.indexOf(search, pos + search.size()))
        ++n;
    return n;
}

} // namespace keelstone
