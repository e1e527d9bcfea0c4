#pragma once

// The golden tables of translations, one per concern of the translator, shared by its tests
// and the live tests that run every translated form once. Blocks of lines: "FB: " the
// FrontBase text, then its expected answer, one line per statement ("PG: "), action
// ("ACTION: ") or the refusal ("ERR: ").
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

// The tables the live tests run, in this order: each works on what the ones before made.
inline const QStringList &liveTables()
{
    static const QStringList tables{QStringLiteral("definition"), QStringLiteral("rows"),
                                    QStringLiteral("users"), QStringLiteral("lexer")};
    return tables;
}

// `*` over the tables that starColumns() knows; never run live.
inline QString starTable()
{
    return QStringLiteral("star");
}

inline SQLTranslator::ColumnResolver starColumns()
{
    return [](const QString &relation) {
        if (relation == QLatin1String("\"T\"") || relation == QLatin1String("\"S\".\"T\""))
            return std::optional<QStringList>(
                QStringList{QStringLiteral("A"), QStringLiteral("B")});
        if (relation == QLatin1String("\"U\""))
            return std::optional<QStringList>(QStringList{QStringLiteral("C")});
        return std::optional<QStringList>();
    };
}

inline SQLTranslator::ColumnResolver columnsOf(const QString &table)
{
    return table == starTable() ? starColumns() : SQLTranslator::ColumnResolver();
}

inline QString goldenPath(const QString &table)
{
    return QStringLiteral(QUILLARY_SOURCE_DIR) +
           QStringLiteral("/platform/dbclient/tests/data/translator/%1.txt").arg(table);
}

inline std::vector<GoldenCase> readGolden(const QString &table)
{
    std::vector<GoldenCase> cases;
    QFile f(goldenPath(table));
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

// The cases of the live tables, in their order.
inline std::vector<GoldenCase> readGolden()
{
    std::vector<GoldenCase> cases;
    for (const QString &table : liveTables())
        for (GoldenCase &c : readGolden(table))
            cases.push_back(std::move(c));
    return cases;
}

// The answer lines of the translator for one text.
inline QStringList translationLines(const QString &frontBase,
                                    const SQLTranslator::ColumnResolver &columns = {})
{
    QStringList out;
    auto t = SQLTranslator::translate(frontBase, columns);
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
