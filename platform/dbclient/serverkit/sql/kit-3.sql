-- Version 3: a group never acts. A member may take up a group's role on a server
-- connection of his own (this server grants no membership without it); rows written,
-- given away or opened then, and role work done, would be the group's, which no user
-- answers for. The row triggers and every function that checks its caller refuse.

CREATE FUNCTION "_FB".refuse_group(r text) RETURNS void LANGUAGE plpgsql SET search_path =
    pg_catalog, pg_temp
    AS $$
    BEGIN IF "_FB".is_group(r) THEN RAISE EXCEPTION 'privilege violation' USING ERRCODE =
        '42501', DETAIL = format('"%s" is a group: only users act', r);
    END IF;
    END $$;

CREATE OR REPLACE FUNCTION "_FB".caller() RETURNS text LANGUAGE plpgsql STABLE SET search_path =
    pg_catalog, pg_temp
    AS $$
    DECLARE c text := CASE WHEN current_setting('role') = 'none' THEN session_user::text ELSE
        current_setting('role') END;
    BEGIN PERFORM "_FB".refuse_group(c);
    RETURN c;
    END $$;

-- The triggers judge the role a statement runs as, also inside a function owned by a
-- group.
\i row-triggers.sql guard=PERFORM "_FB".refuse_group(current_user::text);

UPDATE "_FB"."CONFIG" SET value = '3' WHERE key = 'kit_version';
