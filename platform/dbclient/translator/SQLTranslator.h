#pragma once

#include <platform/dbclient/DBClientExport.h>

#include <platform/core/runtime/Result.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace dbclient {

// One step of a translated statement text: a server statement, or an action that the
// connection performs itself.
struct DBCLIENT_EXPORT SQLStep
{
    enum class Kind
    {
        Sql,
        SetTransaction,
        SessionAuthorization,
        Commit,
        Rollback,
        Extract,
        DefaultSchema
    };
    enum class Object
    {
        Schema,
        Table,
        View
    };

    Kind kind = Kind::Sql;
    QString sql;
    // The statement changes column declarations: cached declared types are stale.
    bool ddl = false;
    // A call of the server kit whose answer is no rows of the FrontBase statement.
    bool discardRows = false;
    // Sql: the statement's parameter $1 is the password verifier of `user` for
    // `password` (a digest, or "" for none), made by the connection: neither the
    // password nor the digest is sent.
    bool withVerifier = false;
    // SetTransaction: the stored mode applied at the next BEGIN.
    bool serializable = false;
    bool readOnly = false;
    // SessionAuthorization: the user (upper-cased) and an optional password.
    QString user;
    bool hasPassword = false;
    QString password;
    // Extract: what is described; `schema` (empty: the current schema) and `name`.
    // DefaultSchema: `user`'s default schema became `schema` (the connection follows
    // it when `user` is its session user).
    Object object = Object::Table;
    QString schema;
    QString name;
};

struct DBCLIENT_EXPORT SQLTranslation
{
    std::vector<SQLStep> steps;
    // The text bears a password: it is never echoed in an error or a log.
    bool secret = false;
};

// Translates the FrontBase SQL that the system generates into PostgreSQL. Every
// identifier, quoted or bare, becomes a quoted upper-case identifier; texts made of
// several statements are split at top-level ";". Whatever is not a known statement form
// is refused: the client is the only door to the server and does not widen it.
class DBCLIENT_EXPORT SQLTranslator
{
public:
    // The declared columns (upper case, in order, without the hidden row columns) of a
    // table or view named as the server reads it ("S"."T" or "T"); nothing when unknown.
    using ColumnResolver = std::function<std::optional<QStringList>(const QString &relation)>;

    // With a resolver, `*` in a select list stands for the declared columns only.
    static core::Result<SQLTranslation> translate(const QString &text,
                                                  const ColumnResolver &columns = {});

    // Cuts statement text at each ";" that ends a statement: outside character literals,
    // delimited identifiers, parentheses and comments ("--" to the line's end, and block
    // comments, nested), by the rules the translation reads them.
    // The statements keep their ";"; `rest` is the unfinished text after the last one.
    struct Split
    {
        QStringList statements;
        QString rest;
    };
    [[nodiscard]] static Split splitStatements(QStringView text);

    // "NAME": upper-cased, inner double quotes doubled.
    [[nodiscard]] static QString quoteIdentifier(const QString &name);
    // 'text': single quotes doubled.
    [[nodiscard]] static QString quoteLiteral(const QString &text);
    // A generated name cut to the server's 63 bytes, with a hash of the whole when cut.
    [[nodiscard]] static QString shortenName(const QString &name);
    // Whether a text carries a password (session switch to a user with a password,
    // password change); such texts are never shown.
    [[nodiscard]] static bool isSecretText(const QString &text);

    // The server type and the column comment ("FB:<TYPE>|<WIDTH>|<SCALE>") of a declared
    // FrontBase type, e.g. ("VARCHAR", 80, 0) -> varchar(80).
    struct ColumnType
    {
        QString pgType;
        QString comment;
    };
    static core::Result<ColumnType> columnType(const QString &spelledType, int width, int scale,
                                               bool hasWidth, bool hasScale);
};

} // namespace dbclient
