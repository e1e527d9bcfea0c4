-- Version 5: nobody logs in over the network while "_SYSTEM" has no password. Every user
-- belongs to fbusers, and fbusers to fbremote only while "_SYSTEM" has a password; the
-- server's network logins admit members of fbremote alone.

CREATE ROLE fbremote NOLOGIN;

CREATE ROLE fbusers NOLOGIN;

DO $$
    DECLARE u text;
    BEGIN FOR u IN SELECT name FROM "_FB"."USERS" WHERE name <> 'META' AND name IN (SELECT
        rolname FROM pg_catalog.pg_roles) LOOP
        EXECUTE format('GRANT fbusers TO %I', u);
    END LOOP;
    IF (SELECT has_password FROM "_FB"."USERS" WHERE name = '_SYSTEM') THEN
        GRANT fbremote TO fbusers;
    END IF;
    END $$;

CREATE OR REPLACE FUNCTION "_FB".create_user(u text, verifier text) RETURNS void LANGUAGE
    plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_system('create users');
    PERFORM "_FB".check_name(u);
    PERFORM "_FB".check_verifier(verifier);
    EXECUTE format('CREATE ROLE %I %s NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS PASSWORD %L',
        u, CASE WHEN u = 'META' THEN 'NOLOGIN' ELSE 'LOGIN' END, verifier);
    EXECUTE format('GRANT %I TO "_SYSTEM"', u);
    IF u <> 'META' THEN EXECUTE format('GRANT fbusers TO %I', u);
    END IF;
    INSERT INTO "_FB"."USERS" VALUES (u, NULL, NULL, false);
    END $$;

CREATE OR REPLACE FUNCTION "_FB".set_password(u text, verifier text, has_password boolean)
    RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN PERFORM "_FB".require_self(u, 'change this password');
    PERFORM "_FB".check_verifier(verifier);
    IF u IN ('_PUBLIC', 'INFORMATION_SCHEMA') THEN RAISE EXCEPTION 'The user "%" has no password',
        u USING ERRCODE = '42501';
    END IF;
    EXECUTE format('ALTER ROLE %I PASSWORD %L', u, verifier);
    UPDATE "_FB"."USERS" SET has_password = coalesce(set_password.has_password, false) WHERE
        name = u;
    IF u = '_SYSTEM' AND coalesce(set_password.has_password, false) THEN
        GRANT fbremote TO fbusers;
    ELSIF u = '_SYSTEM' THEN
        REVOKE fbremote FROM fbusers;
    END IF;
    END $$;

UPDATE "_FB"."CONFIG" SET value = '5' WHERE key = 'kit_version';
