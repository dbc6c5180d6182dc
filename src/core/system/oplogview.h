// The operation log viewer's rules: the list of OpLog rows and clearing a range of days.
#pragma once

#include "app/database.h"
#include "app/refusal.h"
#include "reports/reportquery.h"

#include <QDate>
#include <QString>

class AppContext;

// OpLog as the operation log window shows it. Clearing is itself logged under the window's own
// code, so that who removed which days stays on record.
namespace oplogview {

inline constexpr int kPurview = 2024;

// The rows newest first (a row without a time last), then by ID. UserName is the operator's name,
// or the stored operator id for an operator deleted since; UserID is the stored id.
// Columns: OpTime,UserName,Result,Description,ID,PurviewID,UserID.
ReportQuery listQuery();
RowSet list(Database &db); // every row

// "功能模块" of a row: the permission caption of the code, with the log's own names for a few
// codes; empty for a code without one.
QString moduleCaption(int purviewId);

// Deletes the rows written on the days from..to (both whole) and logs the clearing in the same
// transaction, so the log row survives a range that includes today. Asks confirm first. A
// database error rolls everything back, is logged as a failure and comes back as the refusal.
Outcome clear(AppContext &ctx, const QDate &from, const QDate &to, const Confirm &confirm);

// The confirm question of clear().
QString clearQuestion();

} // namespace oplogview
