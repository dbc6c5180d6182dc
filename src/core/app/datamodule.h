#pragma once

#include <QString>

#include "app/database.h"

#include <functional>
#include <memory>
#include <optional>

class AppContext;
class QDateTime;

// Start-up and shut-down of the data module: the database connection and what is loaded with it.
namespace datamodule {

// TARVEL_DB_PASSWORD, else config.ini [Database] Password, else the built-in default.
QString databasePassword(const QString &appDir);
// Start-up: keeps TARVEL_DB_PASSWORD for databasePassword and removes it from the environment, so
// programs the application starts do not inherit it.
void takePasswordFromEnvironment();

// The database server named in config.ini ([Database] Engine=postgresql with Host, Port, Name,
// User, SSLMode, or Service, or Connection for a libpq connection string; Schema optionally), or
// nothing when the embedded file is used.
std::optional<Database::Server> serverSettings(const QString &appDir);

// A new connection to the configured database (the file, or the server), without the start-up
// steps. Throws DbError.
std::unique_ptr<Database> connectDatabase(const AppContext &ctx);

// Opens (creating on first run) the encrypted database and runs the start-up steps: settings,
// print settings, card expiry, the no-card member, the SMS gateway. Throws DbError with a
// readable text when the database cannot be opened.
void open(AppContext &ctx);

// Cards whose type has a validity (FeeTotal days) and that are older than it become expired (4).
// Runs in one transaction (rolled back when a write fails, and the error thrown); returns how many
// cards were expired. Start-up logs such a failure and goes on.
int expireCards(Database &db, const QDateTime &now);

// Makes sure the single no-card member exists.
void ensureNoCardMember(Database &db);

// Reads the SMS account and, with a gateway and a network, opens and logs in.
void openSms(AppContext &ctx);

// Program end: logs out of the gateway when logged in and closes the database.
void close(AppContext &ctx);

// Where the automatic backup goes: folder (trimmed) + separator + ZevEdodOdeBak.dat.
QString backupTarget(const QString &folder);

// The exit backup: a consistent copy when the switch is on and the folder exists. A failure is
// written to the failure log, not shown. progress(done, total) follows the pages copied.
bool backupOnExit(AppContext &ctx, const std::function<void(int done, int total)> &progress = {});

} // namespace datamodule
