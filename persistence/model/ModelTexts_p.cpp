/*
 * Turns a message key and its arguments into an English text and, on request, raises that text as
 * an exception: the key selects a format from a built-in table, and the format's marks are then
 * filled in order.
 */
#include "ModelTexts_p.h"

#include <platform/core/Exception.h>

#include <QHash>

namespace keelstone::detail {

namespace {

// Until the library's string table is reachable through its resources bundle, the
// English texts are built in.
QString builtInText(const QString &key)
{
    static const QHash<QString, QString> texts{
        {QStringLiteral("EntityExistsMessage"), QStringLiteral("An entity named %@ exists already.")},
        {QStringLiteral("PropertyExistsMessage"), QStringLiteral("A property named %@ exists already in the entity %@.")},
        {QStringLiteral("RelationshipExistsMessage"),
         QStringLiteral("The relationship to %@ cannot be added as %@: the entity %@ has a property of that name already.")},
    };
    // An unknown key serves as its own format, so the caller gets the key back as text instead of
    // an empty message.
    return texts.value(key, key);
}

QString fill(const QString &format, const QStringList &arguments)
{
    QString out;
    out.reserve(format.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        QChar ch = format.at(i);
        if (ch == u'%' && i + 1 < format.size()) {
            QChar conv = format.at(i + 1);
            if (conv == u'@') {
                // Inserted arguments are not scanned again, so a "%@" inside an entity name stays
                // as it is. With two marks and one argument the second mark becomes "(null)";
                // surplus arguments are ignored.
                out += next < arguments.size() && !arguments.at(next).isNull() ? arguments.at(next)
                                                                               : QStringLiteral("(null)");
                ++next;
                ++i;
                continue;
            }
            // "%%" gives one percent sign; a percent sign before any other character, or at the
            // end, is copied unchanged.
            if (conv == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += ch;
    }
    return out;
}

} // namespace

QString localizedModelText(const QString &key, const QStringList &arguments)
{
    return fill(builtInText(key), arguments);
}

void raiseModelText(const QString &key, const QStringList &arguments)
{
    core::Exception::raise(core::InternalInconsistencyException, localizedModelText(key, arguments));
}

} // namespace keelstone::detail
