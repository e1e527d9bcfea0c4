-- Version 2: users, groups, memberships, passwords and default schemas through functions
-- that check their caller on the server; row privileges (hidden columns, policies and
-- refusing triggers); catalogs and the compatibility views.
--
-- Every function that acts with the bootstrap user's rights pins its search path, with
-- the temporary schema last so that no temporary table can stand in for a catalog.

-- Placeholders, so that the user list holds what the administration expects.
CREATE ROLE "_PUBLIC" NOLOGIN;

CREATE ROLE "INFORMATION_SCHEMA" NOLOGIN;

INSERT INTO "_FB"."USERS" VALUES ('_PUBLIC', NULL, NULL, false), ('INFORMATION_SCHEMA', NULL,
    NULL, false);

CREATE TABLE "_FB"."GROUPS" (name text PRIMARY KEY);

CREATE TABLE "_FB"."DEFAULT_PRIVILEGES" (tab oid NOT NULL, username text, mask integer NOT NULL
    CHECK (mask BETWEEN 0 AND 511));

CREATE UNIQUE INDEX "DEFAULT_PRIVILEGES_KEY" ON "_FB"."DEFAULT_PRIVILEGES" (tab,
    coalesce(username, ''));

CREATE TABLE "_FB"."UNIQUE_COUNTERS" (tab oid PRIMARY KEY, counter oid NOT NULL);

GRANT SELECT ON "_FB"."UNIQUE_COUNTERS" TO PUBLIC;

-- Who calls: the role the session has set, else the login. Inside a function that
-- runs with its owner's rights this still names the caller.
CREATE FUNCTION "_FB".caller() RETURNS text LANGUAGE sql STABLE SET search_path = pg_catalog,
    pg_temp
    AS $$ SELECT CASE WHEN current_setting('role') = 'none' THEN session_user::text ELSE
        current_setting('role') END $$;

CREATE FUNCTION "_FB".is_user(u text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET
    search_path = pg_catalog, pg_temp
    AS $$ SELECT EXISTS (SELECT 1 FROM "_FB"."USERS" WHERE name = u) $$;

CREATE FUNCTION "_FB".is_group(g text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET
    search_path = pg_catalog, pg_temp
    AS $$ SELECT EXISTS (SELECT 1 FROM "_FB"."GROUPS" WHERE name = g) $$;

CREATE FUNCTION "_FB".require_system(what text) RETURNS void LANGUAGE plpgsql SET search_path =
    pg_catalog, pg_temp
    AS $$
    BEGIN IF "_FB".caller() IS DISTINCT FROM '_SYSTEM' THEN RAISE EXCEPTION 'Only the system user may %',
        what USING ERRCODE = '42501';
    END IF;
    END $$;

CREATE FUNCTION "_FB".require_self(u text, what text) RETURNS void LANGUAGE plpgsql SET
    search_path = pg_catalog, pg_temp
    AS $$
    BEGIN IF "_FB".caller() IS DISTINCT FROM u AND "_FB".caller() IS DISTINCT FROM '_SYSTEM'
        THEN RAISE EXCEPTION 'Only the user % or the system user may %', u, what USING ERRCODE =
        '42501';
    END IF;
    IF NOT "_FB".is_user(u) THEN RAISE EXCEPTION 'User "%" does not exist', u USING ERRCODE =
        '42704';
    END IF;
    END $$;

CREATE FUNCTION "_FB".check_name(n text) RETURNS void LANGUAGE plpgsql SET search_path =
    pg_catalog, pg_temp
    AS $$
    BEGIN IF n IS NULL OR n = '' OR octet_length(n) > 63 THEN RAISE EXCEPTION 'Invalid name "%"',
        n USING ERRCODE = '42602';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = n) THEN RAISE EXCEPTION 'A user or group "%" exists already',
        n USING ERRCODE = '42710';
    END IF;
    END $$;

CREATE FUNCTION "_FB".check_verifier(v text) RETURNS void LANGUAGE plpgsql SET search_path =
    pg_catalog, pg_temp
    AS $$
    BEGIN IF v IS NULL OR v NOT LIKE 'SCRAM-SHA-256$%' THEN RAISE EXCEPTION 'A password must come as a verifier'
        USING ERRCODE = '22023';
    END IF;
    END $$;

CREATE FUNCTION "_FB".check_droppable(u text) RETURNS void LANGUAGE plpgsql SET search_path =
    pg_catalog, pg_temp
    AS $$
    BEGIN IF u IN ('_SYSTEM', 'META', '_PUBLIC', 'INFORMATION_SCHEMA') THEN RAISE EXCEPTION 'The user "%" cannot be dropped',
        u USING ERRCODE = '42501';
    END IF;
    END $$;

-- Users. Nothing logs in as META: it is reached only by the system user's switch.
CREATE FUNCTION "_FB".create_user(u text, verifier text) RETURNS void LANGUAGE plpgsql SECURITY
    DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_system('create users');
    PERFORM "_FB".check_name(u);
    PERFORM "_FB".check_verifier(verifier);
    EXECUTE format('CREATE ROLE %I %s NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS PASSWORD %L',
        u, CASE WHEN u = 'META' THEN 'NOLOGIN' ELSE 'LOGIN' END, verifier);
    EXECUTE format('GRANT %I TO "_SYSTEM"', u);
    INSERT INTO "_FB"."USERS" VALUES (u, NULL, NULL, false);
    END $$;

CREATE FUNCTION "_FB".drop_user(u text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET
    search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_system('drop users');
    PERFORM "_FB".check_droppable(u);
    IF NOT "_FB".is_user(u) THEN RAISE EXCEPTION 'User "%" does not exist', u USING ERRCODE =
        '42704';
    END IF;
    EXECUTE format('DROP OWNED BY %I CASCADE', u);
    EXECUTE format('DROP ROLE %I', u);
    DELETE FROM "_FB"."USERS" WHERE name = u;
    DELETE FROM "_FB"."DEFAULT_PRIVILEGES" WHERE username = u;
    END $$;

CREATE FUNCTION "_FB".set_password(u text, verifier text, has_password boolean) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_self(u, 'change this password');
    PERFORM "_FB".check_verifier(verifier);
    IF u IN ('_PUBLIC', 'INFORMATION_SCHEMA') THEN RAISE EXCEPTION 'The user "%" has no password',
        u USING ERRCODE = '42501';
    END IF;
    EXECUTE format('ALTER ROLE %I PASSWORD %L', u, verifier);
    UPDATE "_FB"."USERS" SET has_password = coalesce(set_password.has_password, false) WHERE
        name = u;
    END $$;

CREATE FUNCTION "_FB".set_default_schema(u text, sch text) RETURNS void LANGUAGE plpgsql
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_self(u, 'change this default schema');
    IF sch IS NULL OR sch = '' THEN RAISE EXCEPTION 'Invalid schema name' USING ERRCODE =
        '42602';
    END IF;
    UPDATE "_FB"."USERS" SET default_schema = sch WHERE name = u;
    END $$;

CREATE FUNCTION "_FB".set_default_group(u text, g text) RETURNS void LANGUAGE plpgsql SECURITY
    DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_self(u, 'change this default group');
    IF g IS NOT NULL AND NOT "_FB".is_group(g) THEN RAISE EXCEPTION 'Group "%" does not exist',
        g USING ERRCODE = '42704';
    END IF;
    UPDATE "_FB"."USERS" SET default_group = g WHERE name = u;
    END $$;

CREATE OR REPLACE FUNCTION "_FB".default_schema_of(u text) RETURNS text LANGUAGE sql STABLE
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$ SELECT default_schema FROM "_FB"."USERS" WHERE name = u $$;

CREATE FUNCTION "_FB".default_group(u text) RETURNS varchar LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    AS $$ SELECT default_group::varchar FROM "_FB"."USERS" WHERE name = u $$;

-- Groups and their members.
CREATE FUNCTION "_FB".create_group(g text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET
    search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_system('create groups');
    PERFORM "_FB".check_name(g);
    EXECUTE format('CREATE ROLE %I NOLOGIN', g);
    INSERT INTO "_FB"."GROUPS" VALUES (g);
    END $$;

CREATE FUNCTION "_FB".drop_group(g text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET
    search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_system('drop groups');
    IF NOT "_FB".is_group(g) THEN RAISE EXCEPTION 'Group "%" does not exist', g USING ERRCODE =
        '42704';
    END IF;
    EXECUTE format('DROP OWNED BY %I CASCADE', g);
    EXECUTE format('DROP ROLE %I', g);
    DELETE FROM "_FB"."GROUPS" WHERE name = g;
    UPDATE "_FB"."USERS" SET default_group = NULL WHERE default_group = g;
    END $$;

CREATE FUNCTION "_FB".add_member(g text, u text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_system('change groups');
    IF NOT "_FB".is_group(g) THEN RAISE EXCEPTION 'Group "%" does not exist', g USING ERRCODE =
        '42704';
    END IF;
    IF NOT "_FB".is_user(u) THEN RAISE EXCEPTION 'User "%" does not exist', u USING ERRCODE =
        '42704';
    END IF;
    EXECUTE format('GRANT %I TO %I', g, u);
    END $$;

CREATE FUNCTION "_FB".drop_member(g text, u text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_system('change groups');
    IF NOT "_FB".is_group(g) THEN RAISE EXCEPTION 'Group "%" does not exist', g USING ERRCODE =
        '42704';
    END IF;
    IF NOT "_FB".is_user(u) THEN RAISE EXCEPTION 'User "%" does not exist', u USING ERRCODE =
        '42704';
    END IF;
    EXECUTE format('REVOKE %I FROM %I', g, u);
    END $$;

-- Default privileges of a table: per user, for every user, else all rights.
CREATE FUNCTION "_FB".set_default_privileges(t regclass, u text, m integer) RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN IF u IS NULL THEN PERFORM "_FB".require_system('set the default privileges of every user');
    ELSE PERFORM "_FB".require_self(u, 'set these default privileges');
    END IF;
    IF m IS NULL OR m < 0 OR m > 511 THEN RAISE EXCEPTION 'Invalid privilege mask %', m USING
        ERRCODE = '22023';
    END IF;
    DELETE FROM "_FB"."DEFAULT_PRIVILEGES" WHERE tab = t AND username IS NOT DISTINCT FROM u;
    INSERT INTO "_FB"."DEFAULT_PRIVILEGES" VALUES (t, u, m);
    END $$;

CREATE FUNCTION "_FB".default_mask(t oid, u text) RETURNS integer LANGUAGE sql STABLE SECURITY
    DEFINER SET search_path = pg_catalog, pg_temp
    AS $$ SELECT coalesce((SELECT mask FROM "_FB"."DEFAULT_PRIVILEGES" WHERE tab = t AND
        username = u), (SELECT mask FROM "_FB"."DEFAULT_PRIVILEGES" WHERE tab = t AND username IS
        NULL), 511) $$;

-- Row privileges: the owner is judged as owner (and always keeps SELECT), a member of
-- the row's group as group, everybody else as others. Rights: 1 SELECT, 2 UPDATE, 4 DELETE.
CREATE FUNCTION "_FB".can(own text, grp text, privs integer, r integer) RETURNS boolean LANGUAGE
    sql STABLE SET search_path = pg_catalog, pg_temp
    AS $$ SELECT CASE WHEN own = current_user::text THEN ((privs & 7 | 1) & r) <> 0 WHEN grp IS
        NOT NULL AND EXISTS (SELECT 1 FROM pg_roles g WHERE g.rolname = grp AND
        pg_has_role(current_user, g.oid, 'MEMBER')) THEN ((privs >> 3 & 7) & r) <> 0 ELSE ((privs >>
        6 & 7) & r) <> 0 END $$;

CREATE FUNCTION "_FB".privtext(bits integer) RETURNS text LANGUAGE sql IMMUTABLE SET search_path
    = pg_catalog, pg_temp
    AS $$ SELECT concat_ws('+', CASE WHEN bits & 1 <> 0 THEN 'SELECT' END, CASE WHEN bits & 2 <>
        0 THEN 'UPDATE' END, CASE WHEN bits & 4 <> 0 THEN 'DELETE' END) $$;

\i row-triggers.sql guard=

-- A new table: the default mask names the table, the key counter is registered, and
-- in a database with row privileges the policies and triggers are put on.
CREATE FUNCTION "_FB".secure_table(t regclass, counter regclass) RETURNS void LANGUAGE plpgsql
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN EXECUTE format('ALTER TABLE %s ALTER COLUMN "_ROW_PRIVS" SET DEFAULT "_FB".default_mask(%s::oid, current_user)',
        t, t::oid);
    IF counter IS NOT NULL THEN INSERT INTO "_FB"."UNIQUE_COUNTERS" VALUES (t, counter) ON
        CONFLICT (tab) DO UPDATE SET counter = EXCLUDED.counter;
    END IF;
    IF (SELECT value FROM "_FB"."CONFIG" WHERE key = 'rlpriv') = 'true' THEN EXECUTE
        format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY, FORCE ROW LEVEL SECURITY', t);
    EXECUTE format('CREATE POLICY "_FB_SELECT" ON %s FOR SELECT USING ("_FB".can("_ROW_OWNER", "_ROW_GROUP", "_ROW_PRIVS", 1))',
        t);
    EXECUTE format('CREATE POLICY "_FB_INSERT" ON %s FOR INSERT WITH CHECK (true)', t);
    EXECUTE format('CREATE POLICY "_FB_UPDATE" ON %s FOR UPDATE USING ("_FB".can("_ROW_OWNER", "_ROW_GROUP", "_ROW_PRIVS", 1)) WITH CHECK (true)',
        t);
    EXECUTE format('CREATE POLICY "_FB_DELETE" ON %s FOR DELETE USING ("_FB".can("_ROW_OWNER", "_ROW_GROUP", "_ROW_PRIVS", 1))',
        t);
    EXECUTE format('CREATE TRIGGER "_FB_INSERT" BEFORE INSERT ON %s FOR EACH ROW EXECUTE FUNCTION "_FB".row_insert()',
        t);
    EXECUTE format('CREATE TRIGGER "_FB_UPDATE" BEFORE UPDATE ON %s FOR EACH ROW EXECUTE FUNCTION "_FB".row_update()',
        t);
    EXECUTE format('CREATE TRIGGER "_FB_DELETE" BEFORE DELETE ON %s FOR EACH ROW EXECUTE FUNCTION "_FB".row_delete()',
        t);
    END IF;
    END $$;

REVOKE EXECUTE ON FUNCTION "_FB".secure_table(regclass, regclass) FROM PUBLIC;

CREATE FUNCTION "_FB".register_table(t regclass, counter regclass) RETURNS void LANGUAGE plpgsql
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN IF NOT pg_has_role("_FB".caller(), (SELECT relowner FROM pg_class WHERE oid = t),
        'USAGE') THEN RAISE EXCEPTION 'Only the owner of % may register it', t USING ERRCODE =
        '42501';
    END IF;
    IF (SELECT count(*) FROM pg_attribute WHERE attrelid = t AND NOT attisdropped AND attname IN
        ('_ROW_OWNER', '_ROW_GROUP', '_ROW_PRIVS')) <> 3 OR EXISTS (SELECT 1 FROM
        "_FB"."UNIQUE_COUNTERS" WHERE tab = t) THEN RAISE EXCEPTION 'Table % cannot be registered',
        t USING ERRCODE = '55000';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_depend d JOIN pg_class q ON q.oid = d.objid WHERE d.classid
        = 'pg_class'::regclass AND d.objid = counter AND d.refclassid = 'pg_class'::regclass AND
        d.refobjid = t AND d.deptype = 'a' AND q.relkind = 'S') THEN RAISE EXCEPTION '% is not the key counter of %',
        counter, t USING ERRCODE = '55000';
    END IF;
    PERFORM "_FB".secure_table(t, counter);
    END $$;

-- Key counters are found through the catalog. SET UNIQUE looks at every row, also
-- those the caller may not see, so that no key is handed out twice.
CREATE OR REPLACE FUNCTION "_FB".key_counter(t regclass) RETURNS regclass LANGUAGE sql STABLE
    SET search_path = pg_catalog, pg_temp
    AS $$ SELECT counter::regclass FROM "_FB"."UNIQUE_COUNTERS" WHERE tab = t $$;

CREATE OR REPLACE FUNCTION "_FB".next_unique(t regclass) RETURNS integer LANGUAGE plpgsql SET
    search_path = pg_catalog, pg_temp
    AS $$
    DECLARE s regclass := "_FB".key_counter(t);
    BEGIN IF s IS NULL THEN RAISE EXCEPTION 'Table % has no key counter', t USING ERRCODE =
        '42P01';
    END IF;
    RETURN nextval(s);
    END $$;

CREATE OR REPLACE FUNCTION "_FB".fix_unique(t regclass, c text) RETURNS integer LANGUAGE plpgsql
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    DECLARE s regclass := "_FB".key_counter(t);
    m bigint;
    BEGIN IF s IS NULL THEN RAISE EXCEPTION 'Table % has no key counter', t USING ERRCODE =
        '42P01';
    END IF;
    IF NOT has_sequence_privilege("_FB".caller(), s, 'UPDATE') THEN RAISE EXCEPTION 'permission denied for sequence %',
        s USING ERRCODE = '42501';
    END IF;
    EXECUTE format('SELECT max(%I) FROM %s', c, t) INTO m;
    PERFORM setval(s, coalesce(m, 0) + 1, false);
    RETURN coalesce(m, 0) + 1;
    END $$;

CREATE OR REPLACE FUNCTION "_FB".grant_key_counter(t regclass) RETURNS void LANGUAGE plpgsql SET
    search_path = pg_catalog, pg_temp
    AS $$
    DECLARE s regclass := "_FB".key_counter(t);
    BEGIN IF s IS NOT NULL THEN EXECUTE format('GRANT USAGE, UPDATE ON SEQUENCE %s TO PUBLIC',
        s);
    END IF;
    END $$;

-- A view column declared as the column it shows.
CREATE FUNCTION "_FB".declare_view_column(v regclass, col text, src regclass, srccol text)
    RETURNS void LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp
    AS $$
    DECLARE d text;
    BEGIN SELECT col_description(src, a.attnum) INTO d FROM pg_attribute a WHERE a.attrelid =
        src AND a.attname = srccol AND NOT a.attisdropped;
    IF d LIKE 'FB:%' THEN EXECUTE format('COMMENT ON COLUMN %s.%I IS %L', v, col, d);
    END IF;
    END $$;

-- Catalog rows of dropped tables go with them.
CREATE FUNCTION "_FB".forget_dropped() RETURNS event_trigger LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN DELETE FROM "_FB"."UNIQUE_COUNTERS" WHERE tab IN (SELECT objid FROM
        pg_event_trigger_dropped_objects() WHERE classid = 'pg_class'::regclass) OR counter IN
        (SELECT objid FROM pg_event_trigger_dropped_objects() WHERE classid = 'pg_class'::regclass);
    DELETE FROM "_FB"."DEFAULT_PRIVILEGES" WHERE tab IN (SELECT objid FROM
        pg_event_trigger_dropped_objects() WHERE classid = 'pg_class'::regclass);
    END $$;

CREATE EVENT TRIGGER "_FB_FORGET_DROPPED" ON sql_drop EXECUTE FUNCTION "_FB".forget_dropped();

-- Tables made by the first kit get the hidden columns (owned by the table's owner,
-- every right for everybody, as the default says) and their counters move to them.
DO $$
    DECLARE r record;
    q regclass;
    BEGIN FOR r IN SELECT c.oid::regclass AS t, o.rolname::text AS owner FROM pg_class c JOIN
        pg_namespace n ON n.oid = c.relnamespace JOIN pg_roles o ON o.oid = c.relowner WHERE
        c.relkind IN ('r', 'p') AND n.nspname NOT LIKE 'pg\_%' AND n.nspname NOT IN ('_FB',
        'information_schema', 'public', 'INFORMATION_SCHEMA') AND NOT EXISTS (SELECT 1 FROM
        pg_attribute a WHERE a.attrelid = c.oid AND a.attname = '_ROW_OWNER') ORDER BY c.oid LOOP
        EXECUTE format('ALTER TABLE %s ADD COLUMN "_ROW_OWNER" varchar(128) NOT NULL DEFAULT %L, ADD COLUMN "_ROW_GROUP" varchar(128), ADD COLUMN "_ROW_PRIVS" integer NOT NULL DEFAULT 511',
        r.t, r.owner);
    EXECUTE format('ALTER TABLE %s ALTER COLUMN "_ROW_OWNER" SET DEFAULT current_user, ALTER COLUMN "_ROW_GROUP" SET DEFAULT "_FB".default_group(current_user)',
        r.t);
    q := NULL;
    SELECT d.objid::regclass INTO q FROM pg_depend d JOIN pg_class k ON k.oid = d.objid WHERE
        d.classid = 'pg_class'::regclass AND d.refclassid = 'pg_class'::regclass AND d.refobjid =
        r.t AND d.deptype = 'a' AND k.relkind = 'S' ORDER BY d.objid LIMIT 1;
    IF q IS NOT NULL THEN EXECUTE format('ALTER SEQUENCE %s OWNED BY %s."_ROW_OWNER"', q, r.t);
    END IF;
    PERFORM "_FB".secure_table(r.t, q);
    END LOOP;
    END $$;

-- The compatibility schema: the catalogs as the administration reads them. Ids are
-- the server's object ids; a password is shown only as "*" (set) or "" (none).
CREATE VIEW "INFORMATION_SCHEMA"."USERS" ("USER_ID", "USER_NAME", "PASSWORD",
    "DEFAULT_GROUP_ID")
    AS SELECT r.oid::integer, u.name::varchar(128), (CASE WHEN u.has_password THEN '*' ELSE ''
        END)::varchar(1), g.oid::integer FROM "_FB"."USERS" u JOIN pg_catalog.pg_roles r ON
        r.rolname = u.name LEFT JOIN "_FB"."GROUPS" dg ON dg.name = u.default_group LEFT JOIN
        pg_catalog.pg_roles g ON g.rolname = dg.name;

CREATE VIEW "INFORMATION_SCHEMA"."GROUPS" ("GROUP_ID", "GROUP_NAME")
    AS SELECT r.oid::integer, g.name::varchar(128) FROM "_FB"."GROUPS" g JOIN
        pg_catalog.pg_roles r ON r.rolname = g.name;

CREATE VIEW "INFORMATION_SCHEMA"."GROUP_MEMBERS" ("GROUP_ID", "USER_ID")
    AS SELECT m.roleid::integer, m.member::integer FROM pg_catalog.pg_auth_members m JOIN
        pg_catalog.pg_roles g ON g.oid = m.roleid JOIN "_FB"."GROUPS" gg ON gg.name = g.rolname JOIN
        pg_catalog.pg_roles u ON u.oid = m.member JOIN "_FB"."USERS" uu ON uu.name = u.rolname;

CREATE VIEW "INFORMATION_SCHEMA"."TABLES" ("TABLE_ID", "SCHEMA_NAME", "TABLE_NAME")
    AS SELECT c.oid::integer, n.nspname::varchar(128), c.relname::varchar(128) FROM
        pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE
        c.relkind IN ('r', 'p') AND n.nspname NOT LIKE 'pg\_%' AND n.nspname NOT IN ('_FB',
        'information_schema', 'public');

CREATE VIEW "INFORMATION_SCHEMA"."ROW_PRIVILEGES_DEFAULTS" ("TABLE_ID", "USER_ID", "MASK")
    AS SELECT d.tab::integer, r.oid::integer, d.mask FROM "_FB"."DEFAULT_PRIVILEGES" d LEFT JOIN
        pg_catalog.pg_roles r ON r.rolname = d.username;

COMMENT ON COLUMN "INFORMATION_SCHEMA"."USERS"."USER_ID" IS 'FB:INTEGER|0|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."USERS"."USER_NAME" IS 'FB:VARCHAR|128|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."USERS"."PASSWORD" IS 'FB:VARCHAR|1|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."USERS"."DEFAULT_GROUP_ID" IS 'FB:INTEGER|0|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."GROUPS"."GROUP_ID" IS 'FB:INTEGER|0|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."GROUPS"."GROUP_NAME" IS 'FB:VARCHAR|128|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."GROUP_MEMBERS"."GROUP_ID" IS 'FB:INTEGER|0|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."GROUP_MEMBERS"."USER_ID" IS 'FB:INTEGER|0|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."TABLES"."TABLE_ID" IS 'FB:INTEGER|0|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."TABLES"."SCHEMA_NAME" IS 'FB:VARCHAR|128|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."TABLES"."TABLE_NAME" IS 'FB:VARCHAR|128|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."ROW_PRIVILEGES_DEFAULTS"."TABLE_ID" IS 'FB:INTEGER|0|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."ROW_PRIVILEGES_DEFAULTS"."USER_ID" IS 'FB:INTEGER|0|0';

COMMENT ON COLUMN "INFORMATION_SCHEMA"."ROW_PRIVILEGES_DEFAULTS"."MASK" IS 'FB:INTEGER|0|0';

GRANT SELECT ON "INFORMATION_SCHEMA"."USERS" TO PUBLIC;

GRANT SELECT ON "INFORMATION_SCHEMA"."GROUPS" TO PUBLIC;

GRANT SELECT ON "INFORMATION_SCHEMA"."GROUP_MEMBERS" TO PUBLIC;

GRANT SELECT ON "INFORMATION_SCHEMA"."TABLES" TO PUBLIC;

GRANT SELECT ON "INFORMATION_SCHEMA"."ROW_PRIVILEGES_DEFAULTS" TO PUBLIC;

UPDATE "_FB"."CONFIG" SET value = '2' WHERE key = 'kit_version';
