#!/usr/bin/env bash
# Row privileges, users and groups on a fresh database with row privileges, on a private
# launcher that goes away afterwards (the user's own databases are never touched).
#   platform/dbclient/demo/privileges.sh [BIN_FOLDER]     (default: build/bin)
# The same story is checked by the test dbclient.security.RowPrivileges.Demonstration.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../../../build/bin}" && pwd)
psql=$(command -v psql || true)

work=$(mktemp -d /tmp/quillary-demo-XXXXXX)
# As root the servers run as "postgres", which must reach the folder.
if [ "$(id -u)" = 0 ]; then chown postgres "$work"; fi
export QUILLARY_LAUNCHER_SOCKET=$work/run/launcher.sock
"$bin/quillary-launcherd" --socket "$QUILLARY_LAUNCHER_SOCKET" --data "$work/data" --test &
launcher=$!
trap 'kill $launcher 2>/dev/null; wait $launcher 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -S "$QUILLARY_LAUNCHER_SOCKET" ] && break; sleep 0.1; done

echo "== create Demo -rlpriv"
"$bin/quillary-launcher" create Demo -rlpriv

as() {
    echo
    echo "== as $1"
    "$bin/quillary-sql" Demo "$1" </dev/stdin
}

as _SYSTEM <<'SQL'
CREATE TABLE "T" ("PK" INTEGER NOT NULL,"NAME" VARCHAR(40) );
GRANT ALL PRIVILEGES ON "T" TO PUBLIC;
CREATE VIEW "T_EXTRA" ("T_EXTRAID","OWNER","GROUP","USER_PRIVILEGES","GROUP_PRIVILEGES","OTHER_PRIVILEGES") AS SELECT "PK",USER,GROUP,PRIVILEGES(USER),PRIVILEGES(GROUP),PRIVILEGES(*) FROM "T";
GRANT ALL PRIVILEGES ON "T_EXTRA" TO PUBLIC;
CREATE USER "ALICE";SET DEFAULT SCHEMA "_SYSTEM" FOR USER "ALICE";
CREATE USER "BOB";SET DEFAULT SCHEMA "_SYSTEM" FOR USER "BOB";
CREATE USER "CAROL";SET DEFAULT SCHEMA "_SYSTEM" FOR USER "CAROL";
CREATE GROUP "G";
ALTER GROUP "G" ADD USER "BOB";
ALTER USER "ALICE" SET DEFAULT GROUP "G";
ALTER TABLE "_SYSTEM"."T" SET DEFAULT PRIVILEGES (USER = *);
\commit
CREATE USER "META";
CREATE SCHEMA AUTHORIZATION "META";
SET DEFAULT SCHEMA "META" for user "META";
\commit
SQL

as ALICE <<'SQL'
INSERT INTO "T" ("PK","NAME") VALUES (1,'one');
\commit
SQL

echo; echo "-- BOB and CAROL do not see ALICE's row"
as BOB <<'SQL'
SELECT "PK","NAME" FROM "T";
SQL
as CAROL <<'SQL'
SELECT "PK","NAME" FROM "T";
SQL

echo; echo "-- ALICE opens the row to her group"
as ALICE <<'SQL'
UPDATE "T" SET PRIVILEGES (USER = *,GROUP = SELECT) WHERE "PK" = 1;
\commit
SQL

echo; echo "-- BOB sees it, may not change it; CAROL still sees nothing"
as BOB <<'SQL'
SELECT "PK","NAME" FROM "T";
UPDATE "T" SET "NAME" = 'bob' WHERE "PK" = 1;
\rollback
SELECT "T_EXTRAID","OWNER","GROUP","USER_PRIVILEGES","GROUP_PRIVILEGES","OTHER_PRIVILEGES" FROM "T_EXTRA";
ALTER USER "ALICE" SET PASSWD 'x';
SQL
as CAROL <<'SQL'
SELECT "PK","NAME" FROM "T";
SELECT "T_EXTRAID" FROM "T_EXTRA";
SQL

echo; echo "-- the system user sees and changes everything; the table's description"
as _SYSTEM <<'SQL'
UPDATE "T" SET "NAME" = 'system' WHERE "PK" = 1;
SELECT "PK","NAME" FROM "T";
EXTRACT TABLE "T";
\commit
SQL

if [ -n "$psql" ]; then
    echo; echo "-- what BOB sends with a server client of his own is refused by the server"
    port=$(sed -n 's/.*"port": *\([0-9]*\).*/\1/p' "$work/data/Demo/fbexec.json")
    token=$(printf 'FB1:BOB:' | sha256sum | cut -d' ' -f1)
    PGPASSWORD=$token "$psql" -X -h "$work/run/pg" -p "$port" -U BOB -d fbdata -v ON_ERROR_STOP=0 \
        -c 'CREATE ROLE "EVE" LOGIN' \
        -c 'GRANT pg_execute_server_program TO "BOB"' \
        -c "SELECT \"_FB\".set_password('ALICE', 'SCRAM-SHA-256\$4096:x', true)" 2>&1 || true
    echo; echo "-- nobody logs in as META, not even with its password"
    PGPASSWORD=$(printf 'FB1:META:' | sha256sum | cut -d' ' -f1) "$psql" -X -h "$work/run/pg" -p "$port" -U META -d fbdata -c 'SELECT 1' 2>&1 || true
fi
