-- Version 1: configuration, "_SYSTEM" and its schema, key counters, the schema list.
-- {{rlpriv}} is true or false (row privileges); {{system_verifier}} the quoted SCRAM verifier
-- of "_SYSTEM"'s empty-password token.

-- Nothing of the application lives in "public"; nobody may create there.
REVOKE ALL ON SCHEMA public FROM PUBLIC;

REVOKE ALL ON DATABASE fbdata FROM PUBLIC;

GRANT CONNECT, TEMPORARY ON DATABASE fbdata TO PUBLIC;

CREATE SCHEMA "_FB" AUTHORIZATION fbexec;

GRANT USAGE ON SCHEMA "_FB" TO PUBLIC;

CREATE TABLE "_FB"."CONFIG" (key text PRIMARY KEY, value text NOT NULL);

INSERT INTO "_FB"."CONFIG" VALUES ('kit_version', '1'), ('rlpriv', '{{rlpriv}}');

CREATE TABLE "_FB"."USERS" (name text PRIMARY KEY, default_group text, default_schema text,
    has_password boolean NOT NULL DEFAULT false);

-- "_SYSTEM" sees every row but holds no role-making or superuser right: in this
-- server CREATEROLE amounts to running commands on the host.
CREATE ROLE "_SYSTEM" LOGIN BYPASSRLS NOSUPERUSER NOCREATEROLE NOCREATEDB NOREPLICATION PASSWORD
    {{system_verifier}};

GRANT CREATE ON DATABASE fbdata TO "_SYSTEM";

CREATE SCHEMA "_SYSTEM" AUTHORIZATION "_SYSTEM";

GRANT USAGE ON SCHEMA "_SYSTEM" TO PUBLIC;

INSERT INTO "_FB"."USERS" VALUES ('_SYSTEM', NULL, '_SYSTEM', false);

CREATE FUNCTION "_FB".default_schema_of(u text) RETURNS text LANGUAGE sql STABLE SECURITY
    DEFINER SET search_path = pg_catalog
    AS $$ SELECT default_schema FROM "_FB"."USERS" WHERE name = u $$;

CREATE FUNCTION "_FB".key_counter(t regclass) RETURNS regclass LANGUAGE sql STABLE SET
    search_path = pg_catalog
    AS $$ SELECT d.objid::regclass FROM pg_depend d JOIN pg_class s ON s.oid = d.objid WHERE
        d.classid = 'pg_class'::regclass AND d.refclassid = 'pg_class'::regclass AND d.refobjid = t
        AND d.deptype = 'a' AND s.relkind = 'S' ORDER BY d.objid LIMIT 1 $$;

CREATE FUNCTION "_FB".next_unique(t regclass) RETURNS integer LANGUAGE plpgsql SET search_path =
    pg_catalog
    AS $$
    DECLARE s regclass := "_FB".key_counter(t);
    BEGIN IF s IS NULL THEN RAISE EXCEPTION 'Table % has no key counter', t USING ERRCODE =
        '42P01';
    END IF;
    RETURN nextval(s);
    END $$;

CREATE FUNCTION "_FB".fix_unique(t regclass, c text) RETURNS integer LANGUAGE plpgsql SET
    search_path = pg_catalog
    AS $$
    DECLARE s regclass := "_FB".key_counter(t);
    m bigint;
    BEGIN IF s IS NULL THEN RAISE EXCEPTION 'Table % has no key counter', t USING ERRCODE =
        '42P01';
    END IF;
    EXECUTE format('SELECT max(%I) FROM %s', c, t) INTO m;
    PERFORM setval(s, coalesce(m, 0) + 1, false);
    RETURN coalesce(m, 0) + 1;
    END $$;

CREATE FUNCTION "_FB".grant_key_counter(t regclass) RETURNS void LANGUAGE plpgsql SET
    search_path = pg_catalog
    AS $$
    DECLARE s regclass := "_FB".key_counter(t);
    BEGIN IF s IS NOT NULL THEN EXECUTE format('GRANT USAGE, UPDATE ON SEQUENCE %s TO PUBLIC',
        s);
    END IF;
    END $$;

CREATE SCHEMA "INFORMATION_SCHEMA" AUTHORIZATION fbexec;

GRANT USAGE ON SCHEMA "INFORMATION_SCHEMA" TO PUBLIC;

CREATE VIEW "INFORMATION_SCHEMA"."SCHEMATA" ("SCHEMA_NAME")
    AS SELECT nspname::varchar(128) FROM pg_catalog.pg_namespace WHERE nspname NOT LIKE 'pg\_%'
        AND nspname NOT IN ('information_schema', 'public', '_FB');

COMMENT ON COLUMN "INFORMATION_SCHEMA"."SCHEMATA"."SCHEMA_NAME" IS 'FB:VARCHAR|128|0';

GRANT SELECT ON "INFORMATION_SCHEMA"."SCHEMATA" TO PUBLIC;
