-- The row triggers of a database with row privileges. The row security policies would
-- let an UPDATE or DELETE of a forbidden row touch nothing and report success; these
-- refuse instead, so a save never claims rows it did not write. {{guard}} opens each body.

CREATE OR REPLACE FUNCTION "_FB".row_insert() RETURNS trigger LANGUAGE plpgsql SET search_path =
    pg_catalog, pg_temp
    AS $$
    BEGIN
    {{guard}}
    IF current_user::text <> '_SYSTEM' OR NEW."_ROW_OWNER" IS NULL THEN NEW."_ROW_OWNER" :=
        current_user; END IF; NEW."_ROW_PRIVS" := coalesce(NEW."_ROW_PRIVS",
        "_FB".default_mask(TG_RELID, current_user)) | 1; IF NEW."_ROW_GROUP" IS NOT NULL AND NOT
        "_FB".is_group(NEW."_ROW_GROUP") THEN RAISE EXCEPTION 'Group "%" does not exist',
        NEW."_ROW_GROUP" USING ERRCODE = '42704'; END IF; RETURN NEW; END $$;

CREATE OR REPLACE FUNCTION "_FB".row_update() RETURNS trigger LANGUAGE plpgsql SET search_path =
    pg_catalog, pg_temp
    AS $$
    DECLARE sys boolean := current_user::text = '_SYSTEM';
    hidden boolean := NEW."_ROW_OWNER" IS DISTINCT FROM OLD."_ROW_OWNER" OR NEW."_ROW_GROUP" IS
        DISTINCT FROM OLD."_ROW_GROUP" OR NEW."_ROW_PRIVS" IS DISTINCT FROM OLD."_ROW_PRIVS";
    data boolean := true;
    BEGIN
    {{guard}}
    IF hidden THEN IF NOT sys AND OLD."_ROW_OWNER" IS DISTINCT FROM current_user::text THEN RAISE
        EXCEPTION 'privilege violation' USING ERRCODE = '42501', DETAIL = 'Only the owner of a row may change its owner, group or privileges';
        END IF; IF NEW."_ROW_OWNER" IS DISTINCT FROM OLD."_ROW_OWNER" AND (NEW."_ROW_OWNER" IS NULL OR
        NOT "_FB".is_user(NEW."_ROW_OWNER")) THEN RAISE EXCEPTION 'User "%" does not exist',
        NEW."_ROW_OWNER" USING ERRCODE = '42704'; END IF; IF NEW."_ROW_GROUP" IS DISTINCT FROM
        OLD."_ROW_GROUP" AND NEW."_ROW_GROUP" IS NOT NULL AND NOT "_FB".is_group(NEW."_ROW_GROUP") THEN
        RAISE EXCEPTION 'Group "%" does not exist', NEW."_ROW_GROUP" USING ERRCODE = '42704'; END IF;
        NEW."_ROW_PRIVS" := coalesce(NEW."_ROW_PRIVS", OLD."_ROW_PRIVS") | 1; data := (to_jsonb(NEW) -
        '_ROW_OWNER' - '_ROW_GROUP' - '_ROW_PRIVS') IS DISTINCT FROM (to_jsonb(OLD) - '_ROW_OWNER' -
        '_ROW_GROUP' - '_ROW_PRIVS'); END IF; IF data AND NOT sys AND NOT "_FB".can(OLD."_ROW_OWNER",
        OLD."_ROW_GROUP", OLD."_ROW_PRIVS", 2) THEN RAISE EXCEPTION 'privilege violation' USING ERRCODE
        = '42501', DETAIL = 'No UPDATE privilege on this row'; END IF; RETURN NEW; END $$;

CREATE OR REPLACE FUNCTION "_FB".row_delete() RETURNS trigger LANGUAGE plpgsql SET search_path =
    pg_catalog, pg_temp
    AS $$
    BEGIN
    {{guard}}
    IF current_user::text <> '_SYSTEM' AND NOT "_FB".can(OLD."_ROW_OWNER", OLD."_ROW_GROUP",
        OLD."_ROW_PRIVS", 4) THEN RAISE EXCEPTION 'privilege violation' USING ERRCODE = '42501', DETAIL
        = 'No DELETE privilege on this row'; END IF; RETURN OLD; END $$;
