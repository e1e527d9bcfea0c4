#pragma once

// The golden table of translations, shared by the translator's tests and the live tests
// that run every translated form once. Blocks of lines: "FB: " the FrontBase text, then
// its expected answer, one line per statement ("PG: "), action ("ACTION: ") or the
// refusal ("ERR: ").
#include <platform/dbclient/translator/SQLTranslator.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

namespace dbclient::golden {

struct GoldenCase
{
    QString frontBase;
    QStringList expected;
};

inline QString goldenPath()
{
    return QStringLiteral(QUILLARY_SOURCE_DIR) +
           QStringLiteral("/platform/dbclient/tests/data/translator/golden.txt");
}

inline std::vector<GoldenCase> readGolden()
{
    std::vector<GoldenCase> cases;
    QFile f(goldenPath());
    if (!f.open(QIODevice::ReadOnly))
        return cases;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("FB: ")))
            cases.push_back({line.mid(4), {}});
        else if (!line.trimmed().isEmpty() && !cases.empty())
            cases.back().expected << line;
    }
    return cases;
}

// The answer lines of the translator for one text.
inline QStringList translationLines(const QString &frontBase)
{
    QStringList out;
    auto t = SQLTranslator::translate(frontBase);
    if (!t) {
        out << QStringLiteral("ERR: ") + t.error();
        return out;
    }
    for (const SQLStep &s : t->steps) {
        switch (s.kind) {
        case SQLStep::Kind::Sql:
            out << QStringLiteral("PG: ") + s.sql +
                       (s.withVerifier ? QStringLiteral("   [$1: verifier of %1]").arg(s.user)
                                       : QString()) +
                       (s.discardRows ? QStringLiteral("   [no rows]") : QString());
            break;
        case SQLStep::Kind::Extract:
            out << QStringLiteral("ACTION: Extract %1 %2%3")
                       .arg(s.object == SQLStep::Object::Schema  ? QStringLiteral("SCHEMA")
                            : s.object == SQLStep::Object::Table ? QStringLiteral("TABLE")
                                                                 : QStringLiteral("VIEW"),
                            s.schema.isEmpty() ? QString() : s.schema + QLatin1Char('.'), s.name);
            break;
        case SQLStep::Kind::DefaultSchema:
            out << QStringLiteral("ACTION: DefaultSchema %1 %2").arg(s.user, s.schema);
            break;
        case SQLStep::Kind::SetTransaction:
            out << QStringLiteral("ACTION: SetTransaction serializable=%1 readOnly=%2")
                       .arg(int(s.serializable))
                       .arg(int(s.readOnly));
            break;
        case SQLStep::Kind::SessionAuthorization:
            out << QStringLiteral("ACTION: SessionAuthorization %1%2")
                       .arg(s.user, s.hasPassword ? QStringLiteral(" with password") : QString());
            break;
        case SQLStep::Kind::Commit:
            out << QStringLiteral("ACTION: Commit");
            break;
        case SQLStep::Kind::Rollback:
            out << QStringLiteral("ACTION: Rollback");
            break;
        }
    }
    return out;
}

} // namespace dbclient::golden
