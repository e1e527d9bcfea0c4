#include "ServerKit.h"

#include "ServerKitSql_p.h"

#include <platform/core/runtime/Exception.h>
#include <platform/dbclient/translator/SQLTranslator.h>

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace dbclient {

namespace {

using Parameters = QHash<QString, QString>;

QString resource(QStringView name)
{
    for (std::size_t i = 0; i < detail::serverKitSqlCount; ++i)
        if (name == QLatin1String(detail::serverKitSql[i].name))
            return QString::fromUtf8(detail::serverKitSql[i].text,
                                     qsizetype(detail::serverKitSql[i].size));
    CORE_ASSERT(!"a server kit file of this name");
    return {};
}

// The statements of a kit file. A line starting with "--" is a comment, and
// "\i <file> [<name>=<value>]" reads another file with one more parameter; "{{name}}"
// stands for a parameter's value, and a line left empty by it goes. A statement's lines,
// without their indentation, are joined by one space; it ends with the ";" that ends a
// line outside a dollar-quoted body.
void appendStatements(QStringList &out, QStringView file, const Parameters &parameters)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{(\\w+)\\}\\}"));
    const QString source = resource(file);
    QString statement;
    for (QStringView line : QStringView(source).split(QLatin1Char('\n'))) {
        QString text = line.trimmed().toString();
        if (text.isEmpty() || text.startsWith(QLatin1String("--")))
            continue;
        if (text.startsWith(QLatin1String("\\i "))) {
            CORE_ASSERT(statement.isEmpty());
            const QString rest = text.mid(3);
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            Parameters inner = parameters;
            if (space >= 0) {
                const QString assignment = rest.mid(space + 1);
                const qsizetype equals = assignment.indexOf(QLatin1Char('='));
                CORE_ASSERT(equals > 0);
                inner.insert(assignment.left(equals), assignment.mid(equals + 1));
            }
            appendStatements(out, space >= 0 ? rest.left(space) : rest, inner);
            continue;
        }
        for (auto m = placeholder.match(text); m.hasMatch(); m = placeholder.match(text)) {
            CORE_ASSERT(parameters.contains(m.captured(1)));
            text.replace(m.capturedStart(), m.capturedLength(), parameters.value(m.captured(1)));
        }
        if (text.isEmpty())
            continue;
        if (!statement.isEmpty())
            statement += QLatin1Char(' ');
        statement += text;
        if (statement.endsWith(QLatin1Char(';')) && statement.count(QLatin1String("$$")) % 2 == 0) {
            statement.chop(1);
            out << statement;
            statement.clear();
        }
    }
    CORE_ASSERT(statement.isEmpty());
}

// The steps that bring a database of kit version - 1 to `version`, the last of which
// records the version.
QStringList kit(int version, const Parameters &parameters = {})
{
    QStringList s;
    appendStatements(s, QStringLiteral("kit-%1.sql").arg(version), parameters);
    return s;
}

} // namespace

bool ServerKit::isHiddenColumn(const QString &name)
{
    return name == rowOwnerColumn() || name == rowGroupColumn() || name == rowPrivilegesColumn();
}

QStringList ServerKit::statements(bool rlpriv, const QString &systemVerifier, int version)
{
    QStringList s = kit(
        1, {{QStringLiteral("rlpriv"), rlpriv ? QStringLiteral("true") : QStringLiteral("false")},
            {QStringLiteral("system_verifier"), SQLTranslator::quoteLiteral(systemVerifier)}});
    for (int v = 2; v <= std::min(version, Version); ++v)
        s << kit(v);
    return s;
}

QStringList ServerKit::upgradeStatements(int fromVersion)
{
    QStringList s;
    for (int v = std::max(fromVersion, 1) + 1; v <= Version; ++v)
        s << kit(v);
    return s;
}

QString ServerKit::versionQuery()
{
    return QStringLiteral(
        "SELECT value::integer FROM \"_FB\".\"CONFIG\" WHERE key = 'kit_version'");
}

} // namespace dbclient
