/*
 * Builds the ordered SQL texts that turn an empty database into one the client can use: rights,
 * internal tables, the system role, helper functions for default schemas and key counters, and a
 * compatibility view. The order carries dependencies: a schema comes before what is put in it,
 * "_FB"."USERS" before its first row and the function that reads it, and the "_SYSTEM" role before
 * the grants that name it. Nothing is run here; the caller gets the list.
 */
#include "ServerKit.h"

namespace dbclient {

namespace {

// Quotes a text for SQL by doubling its single quotes, so it's becomes 'it''s'.
QString literal(const QString &s)
{
    QString t = s;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

} // namespace

QStringList ServerKit::statements(bool rlpriv, const QString &systemVerifier)
{
    QStringList s;
    // Nothing of the application lives in "public"; nobody may create there.
    s << QStringLiteral("REVOKE ALL ON SCHEMA public FROM PUBLIC");
    // This also takes away the CONNECT and TEMPORARY rights that PUBLIC has by default, so the
    // next statement must give them back or ordinary roles could not connect.
    s << QStringLiteral("REVOKE ALL ON DATABASE fbdata FROM PUBLIC");
    s << QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE fbdata TO PUBLIC");

    s << QStringLiteral("CREATE SCHEMA \"_FB\" AUTHORIZATION fbexec");
    s << QStringLiteral("GRANT USAGE ON SCHEMA \"_FB\" TO PUBLIC");
    s << QStringLiteral("CREATE TABLE \"_FB\".\"CONFIG\" (key text PRIMARY KEY, value text NOT NULL)");
    s << QStringLiteral("INSERT INTO \"_FB\".\"CONFIG\" VALUES ('kit_version', '%1'), ('rlpriv', '%2')")
             .arg(Version)
             .arg(rlpriv ? QStringLiteral("true") : QStringLiteral("false"));
    s << QStringLiteral("CREATE TABLE \"_FB\".\"USERS\" (name text PRIMARY KEY, default_group text, "
                        "default_schema text, has_password boolean NOT NULL DEFAULT false)");

    // "_SYSTEM" sees every row but holds no role-making or superuser right: in this
    // server CREATEROLE amounts to running commands on the host.
    s << QStringLiteral("CREATE ROLE \"_SYSTEM\" LOGIN BYPASSRLS NOSUPERUSER NOCREATEROLE NOCREATEDB "
                        "NOREPLICATION PASSWORD %1")
             .arg(literal(systemVerifier));
    s << QStringLiteral("GRANT CREATE ON DATABASE fbdata TO \"_SYSTEM\"");
    s << QStringLiteral("CREATE SCHEMA \"_SYSTEM\" AUTHORIZATION \"_SYSTEM\"");
    s << QStringLiteral("GRANT USAGE ON SCHEMA \"_SYSTEM\" TO PUBLIC");
    s << QStringLiteral("INSERT INTO \"_FB\".\"USERS\" VALUES ('_SYSTEM', NULL, '_SYSTEM', false)");

    // PUBLIC gets no right to read "USERS", so the function runs with its owner's rights. The
    // fixed search path keeps a caller's own schemas from changing what its names mean.
    s << QStringLiteral(
        "CREATE FUNCTION \"_FB\".default_schema_of(u text) RETURNS text LANGUAGE sql STABLE "
        "SECURITY DEFINER SET search_path = pg_catalog AS "
        "$$ SELECT default_schema FROM \"_FB\".\"USERS\" WHERE name = u $$");
    // A table's key counter is the sequence that depends on it (made beside the table).
    s << QStringLiteral(
        "CREATE FUNCTION \"_FB\".key_counter(t regclass) RETURNS regclass LANGUAGE sql STABLE "
        "SET search_path = pg_catalog AS $$ "
        "SELECT d.objid::regclass FROM pg_depend d JOIN pg_class s ON s.oid = d.objid "
        "WHERE d.classid = 'pg_class'::regclass AND d.refclassid = 'pg_class'::regclass "
        "AND d.refobjid = t AND d.deptype = 'a' AND s.relkind = 'S' ORDER BY d.objid LIMIT 1 $$");
    // Sequences are not transactional and never wait for other sessions.
    s << QStringLiteral(
        "CREATE FUNCTION \"_FB\".next_unique(t regclass) RETURNS integer LANGUAGE plpgsql "
        "SET search_path = pg_catalog AS $$ "
        "DECLARE s regclass := \"_FB\".key_counter(t); "
        "BEGIN IF s IS NULL THEN RAISE EXCEPTION 'Table % has no key counter', t USING ERRCODE = '42P01'; END IF; "
        "RETURN nextval(s); END $$");
    // Moves the counter past the highest key in column c. With a maximum of 41 it answers 42, and
    // since setval gets false, the next next_unique also gives 42; an empty table gives 1.
    s << QStringLiteral(
        "CREATE FUNCTION \"_FB\".fix_unique(t regclass, c text) RETURNS integer LANGUAGE plpgsql "
        "SET search_path = pg_catalog AS $$ "
        "DECLARE s regclass := \"_FB\".key_counter(t); m bigint; "
        "BEGIN IF s IS NULL THEN RAISE EXCEPTION 'Table % has no key counter', t USING ERRCODE = '42P01'; END IF; "
        "EXECUTE format('SELECT max(%I) FROM %s', c, t) INTO m; "
        "PERFORM setval(s, coalesce(m, 0) + 1, false); RETURN coalesce(m, 0) + 1; END $$");
    s << QStringLiteral(
        "CREATE FUNCTION \"_FB\".grant_key_counter(t regclass) RETURNS void LANGUAGE plpgsql "
        "SET search_path = pg_catalog AS $$ "
        "DECLARE s regclass := \"_FB\".key_counter(t); "
        "BEGIN IF s IS NOT NULL THEN EXECUTE format('GRANT USAGE, UPDATE ON SEQUENCE %s TO PUBLIC', s); END IF; END $$");

    s << QStringLiteral("CREATE SCHEMA \"INFORMATION_SCHEMA\" AUTHORIZATION fbexec");
    s << QStringLiteral("GRANT USAGE ON SCHEMA \"INFORMATION_SCHEMA\" TO PUBLIC");
    // The backslash makes the underscore literal in LIKE, so pg_toast is hidden while a schema
    // called pgdata is listed.
    s << QStringLiteral(
        "CREATE VIEW \"INFORMATION_SCHEMA\".\"SCHEMATA\" (\"SCHEMA_NAME\") AS "
        "SELECT nspname::varchar(128) FROM pg_catalog.pg_namespace "
        "WHERE nspname NOT LIKE 'pg\\_%' AND nspname NOT IN ('information_schema', 'public', '_FB')");
    // FBDatabaseConnection reads such comments to learn a column's declared type, here VARCHAR.
    s << QStringLiteral("COMMENT ON COLUMN \"INFORMATION_SCHEMA\".\"SCHEMATA\".\"SCHEMA_NAME\" IS 'FB:VARCHAR|128|0'");
    s << QStringLiteral("GRANT SELECT ON \"INFORMATION_SCHEMA\".\"SCHEMATA\" TO PUBLIC");
    return s;
}

} // namespace dbclient
