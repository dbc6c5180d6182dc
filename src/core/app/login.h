#pragma once

#include "app/appcontext.h"
#include "app/refusal.h"

#include <QStringList>

class Database;

namespace login {

// Accounts for the login list: "admin" first, then every other UserID in table order.
QStringList accountList(Database &db);

// Front/back access mask: 3 for "admin", else the sum of the distinct QHTBZ of its permissions.
int accessMask(Database &db, const QString &userId);

// The login dialog's confirm. On success fills the operator and his permissions into ctx and writes
// the log row.
// Refusals name the control to focus: "comboUserID" or "fedtKL".
Outcome confirm(AppContext &ctx, const QString &account, const QString &password);

// Administrator prompt: idEnabled tells whether the id box could be typed in.
Outcome checkUser(Database &db, const QString &id, bool idEnabled, const QString &password);

// Permission prompt: passes for "admin" with its password, or an operator holding code.
Outcome checkUser2(Database &db, const QString &id, bool idEnabled, const QString &password, int code);

} // namespace login
