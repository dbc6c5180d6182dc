#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class Database;

namespace schema {

// 1: the first release (money as REAL yuan). 2: money as INTEGER fen.
// 3: the board's hand-card index. 4: the index of the lines an attendant served. 5: the reports' day
// summaries (RptDay, RptLineDay, RptItemDay) and the triggers that mark their days stale. 6: the index of
// the bills not handed over. 7: the kept day sums summed again with each line's share of the payable.
// 8: the consumption window that wrote each line not yet placed (ConsumeDetail.XDDraft, XFDraft).
// 9: the kept day sums made whole: opening times only in full form, the server's TRUNCATE marks
// every day stale, and every kept day dropped to be summed once again (kSumsRebuiltAt).
inline constexpr int kCurrentVersion = 9;
// A file migrated from an older version than this has no kept day sums: the program sums every
// past day once, with progress, before the first report asks.
inline constexpr int kSumsRebuiltAt = 9;

// Brings the database up to the current version in one write transaction: on an empty file this
// creates every table with its indexes and seed rows; an older file is migrated. A file of a newer
// version is refused (DbError) and left untouched. Returns the version the file had (0: empty).
int migrate(Database &db);

// The schema version of the file: 0 for an empty file, -1 for tables without a version.
int version(Database &db);

// The triggers that take a day out of RptDay when a bill or a line of it changes. A bulk copy
// drops them, fills the tables (leaving the summaries empty) and creates them again.
void createSummaryTriggers(Database &db);
void dropSummaryTriggers(Database &db);
// RptDay, RptLineDay and RptItemDay: derived from the bills, never copied.
bool isSummaryTable(const QString &table);

// The money columns (INTEGER fen) of every table that has them.
QHash<QString, QStringList> moneyColumns();

// Initial passwords of the two built-in operators; README tells users to change them.
QString initialAdminPassword();
QString initialFrontDeskPassword();

} // namespace schema
