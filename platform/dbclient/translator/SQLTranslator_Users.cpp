// Users, groups, sessions and privileges: what the server kit's functions carry out, so
// that every change of a role is checked on the server.
#include "SQLTranslator_p.h"

namespace dbclient::detail {

// CREATE USER "U": a new user has no password.
core::Result<void> StatementTranslator::createUser()
{
    Cursor &c = _c;
    auto user = c.part();
    if (!user || !c.atEnd())
        return fail();
    // A new user has no password: the verifier of the empty-password token.
    SQLStep s = sqlStep(QStringLiteral("SELECT \"_FB\".create_user(%1, $1)")
                            .arg(SQLTranslator::quoteLiteral(Cursor::bare(*user))));
    // The SQL text keeps $1 as a placeholder for the verifier. This flag and the user name travel
    // in the step beside it, and no password is set.
    s.withVerifier = true;
    s.user = Cursor::bare(*user);
    add(s);
    return {};
}

// The group name arrives as an identifier and is passed on as a string literal, since the server
// function takes it as a value.
core::Result<void> StatementTranslator::createGroup()
{
    Cursor &c = _c;
    auto group = c.part();
    if (!group || !c.atEnd())
        return fail();
    add(sqlStep(QStringLiteral("SELECT \"_FB\".create_group(%1)")
                    .arg(SQLTranslator::quoteLiteral(Cursor::bare(*group)))));
    return {};
}

// ALTER USER "U" SET DEFAULT GROUP "G" | NULL / SET PASSWD 'digest'
core::Result<void> StatementTranslator::alterUser()
{
    Cursor &c = _c;
    auto user = c.part();
    if (!user || !c.word("SET"))
        return fail();
    const QString who = SQLTranslator::quoteLiteral(Cursor::bare(*user));
    if (c.words({"DEFAULT", "GROUP"})) {
        // Unquoted, so the server function receives a null and not a group called NULL.
        QString group = QStringLiteral("NULL");
        if (!c.word("NULL")) {
            auto g = c.part();
            if (!g)
                return fail();
            group = SQLTranslator::quoteLiteral(Cursor::bare(*g));
        }
        if (!c.atEnd())
            return fail();
        add(sqlStep(QStringLiteral("SELECT \"_FB\".set_default_group(%1, %2)").arg(who, group)));
        return {};
    }
    if (c.word("PASSWD")) {
        const Token *pw = c.peek();
        if (!pw || pw->kind != Token::String)
            return fail();
        // peek does not move the cursor, so the string has to be stepped over before the check for
        // the end.
        ++c.i;
        if (!c.atEnd())
            return fail();
        // The server gets a verifier made here: never the digest.
        SQLStep s = sqlStep(
            QStringLiteral("SELECT \"_FB\".set_password(%1, $1, %2)")
                .arg(who, pw->text.isEmpty() ? QStringLiteral("false") : QStringLiteral("true")));
        // The digest travels in the step's fields, while the SQL text holds $1 and a flag telling
        // whether the digest was non-empty. PASSWD '' for user U therefore gives set_password('U',
        // $1, false).
        s.withVerifier = true;
        s.user = Cursor::bare(*user);
        s.password = pw->text;
        add(s);
        return {};
    }
    return fail();
}

// ALTER GROUP "G" ADD USER "U" {, "U"} / DROP USER "U" {, "U"}
core::Result<void> StatementTranslator::alterGroup()
{
    Cursor &c = _c;
    auto group = c.part();
    if (!group)
        return fail();
    // ADD is tried first, and DROP only when that fails; a statement with neither is refused.
    const bool add_ = c.words({"ADD", "USER"});
    if (!add_ && !c.words({"DROP", "USER"}))
        return fail();
    // The names are gathered before any step is added, so an error late in the list leaves no
    // steps for the names before it.
    QStringList users;
    do {
        auto u = c.part();
        if (!u)
            return fail();
        users << *u;
    } while (c.punct(","));
    if (!c.atEnd())
        return fail();
    // One step per user, in the order written: ADD USER "A", "B" on group G gives add_member('G',
    // 'A') and then add_member('G', 'B'). A repeated name gives a repeated step.
    for (const QString &u : users)
        add(sqlStep(QStringLiteral("SELECT \"_FB\".%1(%2, %3)")
                        .arg(add_ ? QStringLiteral("add_member") : QStringLiteral("drop_member"),
                             SQLTranslator::quoteLiteral(Cursor::bare(*group)),
                             SQLTranslator::quoteLiteral(Cursor::bare(u)))));
    return {};
}

// DROP USER "U" / DROP GROUP "G" [CASCADE]
core::Result<void> StatementTranslator::dropUserOrGroup()
{
    Cursor &c = _c;
    // The cursor must stand just past USER or GROUP, as the word before it decides which function
    // is called.
    const bool user = _t[c.i - 1].isWord("USER");
    auto who = c.part();
    if (!who)
        return fail();
    // Optional for users and groups alike; the step is the same with or without it.
    c.word("CASCADE");
    if (!c.atEnd())
        return fail();
    // The closing true is the ddl flag, the same argument that generic passes on.
    add(sqlStep(QStringLiteral("SELECT \"_FB\".%1(%2)")
                    .arg(user ? QStringLiteral("drop_user") : QStringLiteral("drop_group"),
                         SQLTranslator::quoteLiteral(Cursor::bare(*who))),
                true));
    return {};
}

// SET DEFAULT SCHEMA "S" FOR USER "U"
core::Result<void> StatementTranslator::setDefaultSchema()
{
    Cursor &c = _c;
    auto schema = c.part();
    if (!schema || !c.words({"FOR", "USER"}))
        return fail();
    auto user = c.part();
    if (!user || !c.atEnd())
        return fail();
    // The statement names the schema first, but the function takes the user first.
    add(sqlStep(QStringLiteral("SELECT \"_FB\".set_default_schema(%1, %2)")
                    .arg(SQLTranslator::quoteLiteral(Cursor::bare(*user)),
                         SQLTranslator::quoteLiteral(Cursor::bare(*schema)))));
    // A second step tells the connection about the new default. It carries the plain names, not
    // SQL literals, and comes after the server call so that it follows the change there.
    SQLStep follow;
    follow.kind = SQLStep::Kind::DefaultSchema;
    follow.user = Cursor::bare(*user);
    follow.schema = Cursor::bare(*schema);
    add(follow);
    return {};
}

// SET SESSION AUTHORIZATION 'U' [, 'password']: the connection switches its session.
core::Result<void> StatementTranslator::setSessionAuthorization()
{
    Cursor &c = _c;
    SQLStep s;
    s.kind = SQLStep::Kind::SessionAuthorization;
    const Token *u = c.peek();
    if (!u || (u->kind != Token::String && u->kind != Token::Ident && u->kind != Token::Word))
        return fail();
    // The name is folded to upper case in every accepted form, quoted or not, before its length is
    // measured.
    s.user = u->text.toUpper();
    ++c.i;
    // The server's limit for a name is 63 bytes, not characters: 40 letters of two bytes each make
    // 80 and are refused.
    if (s.user.isEmpty() || s.user.toUtf8().size() > 63)
        return fail(QStringLiteral("Invalid user name in SET SESSION AUTHORIZATION"));
    if (c.punct(",")) {
        const Token *p = c.peek();
        if (!p || p->kind != Token::String)
            return fail();
        // Keeps an empty password apart from none at all: 'U', '' sets this flag, 'U' alone does
        // not.
        s.hasPassword = true;
        s.password = p->text;
        ++c.i;
    }
    if (!c.atEnd())
        return fail();
    add(s);
    return {};
}

// ALTER TABLE t SET DEFAULT PRIVILEGES (...) [USER "U"]
core::Result<void> StatementTranslator::setDefaultPrivileges(const QStringList &table)
{
    Cursor &c = _c;
    auto mask = privilegeMask(c);
    if (!mask)
        return core::fail(mask.error());
    // Stays NULL when the statement has no USER clause.
    QString user = QStringLiteral("NULL");
    if (c.word("USER")) {
        auto u = c.part();
        if (!u)
            return fail();
        user = SQLTranslator::quoteLiteral(Cursor::bare(*u));
    }
    if (!c.atEnd())
        return fail();
    add(sqlStep(QStringLiteral("SELECT \"_FB\".set_default_privileges(%1, %2, %3)")
                    .arg(regclass(table), user)
                    .arg(*mask)));
    return {};
}

// ( [class = rights {, class = rights}] ), class USER, GROUP or *, rights * or words
// joined by "+": the 9-bit mask of owner, group and others (SELECT 1, UPDATE 2,
// DELETE 4 in each).
core::Result<int> StatementTranslator::privilegeMask(Cursor &c)
{
    const auto bad = [] { return core::fail(QStringLiteral("Invalid privilege list")); };
    if (!c.punct("("))
        return bad();
    // An empty list () is valid and gives 0, no rights for anyone. A class that is not listed
    // likewise keeps its three bits at 0.
    int mask = 0;
    if (c.punct(")"))
        return mask;
    do {
        // Each class owns three bits: (USER=*, GROUP=SELECT+UPDATE, *=SELECT) gives 7, 3 << 3 = 24
        // and 1 << 6 = 64, together 95.
        int shift = 0;
        if (c.word("USER"))
            shift = 0;
        else if (c.word("GROUP"))
            shift = 3;
        else if (c.punct("*"))
            shift = 6;
        else
            return bad();
        if (!c.punct("="))
            return bad();
        int rights = 0;
        if (c.punct("*")) {
            rights = 7;
        } else {
            do {
                if (c.word("SELECT"))
                    rights |= 1;
                else if (c.word("UPDATE"))
                    rights |= 2;
                else if (c.word("DELETE"))
                    rights |= 4;
                else
                    return bad();
            } while (c.punct("+"));
        }
        // Rights are added, not replaced, so USER=SELECT, USER=UPDATE gives 3.
        mask |= rights << shift;
    } while (c.punct(","));
    if (!c.punct(")"))
        return bad();
    return mask;
}

// UPDATE t SET PRIVILEGES (...) / SET USER "U" / SET GROUP "G" [WHERE ...]
core::Result<void> StatementTranslator::rowStatement()
{
    Cursor &c = _c;
    c.word("UPDATE");
    auto name = c.qualifiedName();
    // At most a schema and a table name are accepted.
    if (!name || name->size() > 2 || !c.word("SET"))
        return fail();
    QString assignment;
    if (c.word("PRIVILEGES")) {
        auto mask = privilegeMask(c);
        if (!mask)
            return core::fail(mask.error());
        assignment = QStringLiteral("\"_ROW_PRIVS\" = %1").arg(*mask);
    } else {
        const bool owner = c.word("USER");
        if (!owner && !c.word("GROUP"))
            return fail();
        QString value;
        // Only the group can be set to NULL here; after USER the next token has to pass as a name.
        if (!owner && c.word("NULL")) {
            value = QStringLiteral("NULL");
        } else {
            auto who = c.part();
            if (!who)
                return fail();
            value = SQLTranslator::quoteLiteral(Cursor::bare(*who));
        }
        assignment = QStringLiteral("%1 = %2").arg(
            owner ? QStringLiteral("\"_ROW_OWNER\"") : QStringLiteral("\"_ROW_GROUP\""), value);
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2").arg(joinName(*name), assignment);
    if (!c.atEnd()) {
        // peek has a token to return here because atEnd was ruled out just above.
        if (!c.peek()->isWord("WHERE"))
            return fail();
        // Rendering starts at the WHERE word itself, so the clause is complete when appended and
        // its conditions get the same CONTAINS and LIKE rewrites as in other statements.
        Renderer r(_t);
        auto where = r.render(c.i, _t.size());
        if (!where)
            return core::fail(where.error());
        sql += QLatin1Char(' ') + where.value();
    }
    add(sqlStep(sql));
    return {};
}

} // namespace dbclient::detail
