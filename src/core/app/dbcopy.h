#pragma once

#include "app/database.h"

#include <QDate>

#include <functional>

class AppContext;

// Moving a centre from the embedded file to a database server.
namespace dbcopy {

// Copies every table of `from` (an embedded database at the current schema version) into `to`,
// which must hold no tables of ours yet, in one transaction on `to`: the schema is created, the
// rows copied with their keys, and each table's row count and money sums compared with the
// source before the commit. Any difference, or any failure, leaves `to` as it was (DbError).
// Returns one line per table ("K_Room: 12 行"). progress(table, done, total) follows the tables.
// Given today, every day before it is then summed into the kept day sums on `to` (after the
// commit: the copy stands even if that fails), progress("每日营业汇总", days done, days).
QStringList copyAll(Database &from, Database &to,
                    const std::function<void(const QString &table, int done, int total)> &progress = {},
                    const QDate &today = {});

// tarvel --copy-to-postgres: the application folder's embedded file into the server config.ini
// names ([Database] Engine=postgresql ...). Throws DbError with a readable text.
QStringList copyFileToServer(const AppContext &ctx,
                             const std::function<void(const QString &table, int done, int total)> &progress = {});

} // namespace dbcopy
