// The last step of both walks: characters the output cannot hold are replaced or dropped and
// named once each in one message for the user.
#include "Walks_p.h"

#include <document/settings/FBUserDefaults.h>

#include <persistence/foundation/FBErrorManager.h>

#include <platform/core/text/Format.h>
#include <platform/core/values/String.h>

#include <QSet>
#include <QStringList>

namespace tessaline::exporting {

namespace {

// Where users report what the writers could not write; a setting, with this value when unset.
QString supportAddress()
{
    const QString address = core::textOf(
        FBUserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("supportAddress")));
    return address.isEmpty() ? QStringLiteral("support@quillary.org") : address;
}

} // namespace

void replaceUnknownCharacters(QString &text, bool bySpace)
{
    QStringList records;
    QSet<ushort> seen;
    QString out;
    out.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if ((c.unicode() >= 0x20 && c.unicode() <= 0x7F) || c == u'\n' || c == u'\r') {
            out += c;
            continue;
        }
        if (!seen.contains(c.unicode())) {
            seen.insert(c.unicode());
            records << core::format(QStringLiteral("'%@'<%d>"), QString(c), int(c.unicode()));
        }
        if (bySpace)
            out += u' ';
    }
    text = out;
    if (records.isEmpty())
        return;
    keelstone::FBErrorManager::addMessage(
        core::format(QStringLiteral("Some unkown characters (%@) were encountered and ignored."),
                     records.join(QStringLiteral(", "))) +
        core::format(QStringLiteral(" Please report this problem to %@."), supportAddress()));
}

} // namespace tessaline::exporting
