#include "FBStringExtension.h"

#include <platform/core/values/Array.h>
#include <platform/core/text/CharacterSet.h>
#include <platform/core/values/Data.h>
#include <platform/core/values/Encoding.h>
#include <platform/core/io/FileManager.h>

namespace keelstone {

std::optional<QString> stringWithContentsOfFile(const QString &path, bool prepareForApache)
{
    const core::Ref<core::Data> data = core::FileManager::defaultManager()->contentsAtPath(path);
    if (!data)
        return std::nullopt;
    const QByteArray &bytes = data->bytes();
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

QString stringAfterRemovingLeadingCharactersFromSet(const QString &s, const core::CharacterSet &set)
{
    qsizetype i = 0;
    while (i < s.size() && set.characterIsMember(s[i]))
        ++i;
    return i == 0 ? s : s.mid(i);
}

QString stringAfterRemovingLeadingCharactersInString(const QString &s, const QString &characters)
{
    return stringAfterRemovingLeadingCharactersFromSet(
        s, *core::CharacterSet::characterSetWithCharactersInString(characters));
}

QString stringAfterRemovingTailingCharactersFromSet(const QString &s, const core::CharacterSet &set)
{
    qsizetype end = s.size();
    while (end > 0 && set.characterIsMember(s[end - 1]))
        --end;
    return end == s.size() ? s : s.left(end);
}

QString stringAfterRemovingAllOccurancesFromSet(const QString &s, const core::CharacterSet &set)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!set.characterIsMember(c))
            out.append(c);
    return out;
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
