#pragma once

#include "app/database.h"

#include <functional>

// Backup and restore of a server database through PostgreSQL's own tools (pg_dump, pg_restore),
// in their custom format. The embedded file has Database::backupTo instead.
namespace serverbackup {

// The full path of a PostgreSQL client program: TARVEL_PG_BIN when set (and only there), else the
// PATH, else the newest /usr/lib/postgresql/*/bin. Empty when it is not installed.
QString tool(const QString &name);

// Writes a dump of the server's database (or its schema) to target: into a file of its own name
// beside it, renamed over the target when pg_dump has finished. progress(done, total) follows the
// tables. Throws DbError when the tools are missing or the dump fails; the password goes to the
// tool through its environment, never on its command line.
void dump(Database &db, const Database::Server &server, const QString &password, const QString &target,
          const std::function<void(int done, int total)> &progress = {});

// Replaces the server's tables with those of a dump, in one transaction (pg_restore --clean
// --single-transaction): a failure leaves the database as it was.
void restore(Database &db, const Database::Server &server, const QString &password, const QString &source,
             const std::function<void(int done, int total)> &progress = {});

} // namespace serverbackup
