-- Version 4: a table forgets its key counter and default privileges only when the table
-- itself goes. A dropped column is reported as an object of pg_class too (the table's,
-- with the column's number as sub-id) and must leave both in place.

CREATE OR REPLACE FUNCTION "_FB".forget_dropped() RETURNS event_trigger LANGUAGE plpgsql
    SECURITY DEFINER SET search_path = pg_catalog, pg_temp
    AS $$
    BEGIN DELETE FROM "_FB"."UNIQUE_COUNTERS" WHERE tab IN (SELECT objid FROM
        pg_event_trigger_dropped_objects() WHERE classid = 'pg_class'::regclass AND objsubid = 0)
        OR counter IN (SELECT objid FROM pg_event_trigger_dropped_objects() WHERE classid =
        'pg_class'::regclass AND objsubid = 0);
    DELETE FROM "_FB"."DEFAULT_PRIVILEGES" WHERE tab IN (SELECT objid FROM
        pg_event_trigger_dropped_objects() WHERE classid = 'pg_class'::regclass AND objsubid = 0);
    END $$;

UPDATE "_FB"."CONFIG" SET value = '4' WHERE key = 'kit_version';
