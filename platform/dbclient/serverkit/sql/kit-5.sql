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

-- The users' table says who is a user and whether "_SYSTEM" has a password: the
-- memberships follow it.
CREATE FUNCTION "_FB".follow_users() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET
    search_path = pg_catalog, pg_temp
    AS $$
    BEGIN IF TG_OP = 'INSERT' AND NEW.name <> 'META' THEN EXECUTE format('GRANT fbusers TO %I',
        NEW.name);
    ELSIF TG_OP = 'UPDATE' AND NEW.name = '_SYSTEM' AND NEW.has_password THEN
        GRANT fbremote TO fbusers;
    ELSIF TG_OP = 'UPDATE' AND NEW.name = '_SYSTEM' THEN
        REVOKE fbremote FROM fbusers;
    END IF;
    RETURN NULL;
    END $$;

CREATE TRIGGER follow_users AFTER INSERT OR UPDATE OF has_password ON "_FB"."USERS" FOR EACH ROW
    EXECUTE FUNCTION "_FB".follow_users();

UPDATE "_FB"."CONFIG" SET value = '5' WHERE key = 'kit_version';
