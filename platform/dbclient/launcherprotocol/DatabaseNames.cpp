/*
 * Checks names against a fixed pattern and strips white space; compact does not validate, so its
 * result still has to pass isValid.
 */
#include "DatabaseNames.h"

#include <QRegularExpression>

namespace dbclient {

bool DatabaseNames::isValid(const QString &name)
{
    // One leading character plus up to 62 more: 63 at most.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]{0,62}$"));
    return re.match(name).hasMatch() &&
           !name.startsWith(QLatin1String("launcher."), Qt::CaseInsensitive);
}

QString DatabaseNames::compact(const QString &name)
{
    QString out;
    for (QChar c : name)
        if (!c.isSpace())
            out.append(c);
    return out;
}

} // namespace dbclient
