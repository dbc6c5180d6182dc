#pragma once

#include "app/database.h"
#include "app/money.h"
#include "app/refusal.h"
#include "app/settings.h"

#include <QString>
#include <QVector>

#include <optional>

class AppContext;

// Card types (RebateInfo) and the points rules (SysParameters BaseScore, ScorePrice, ValveScore).
// Adding and changing a type is logged under 2025, deleting one under 2030, the points rules
// under 2027.
namespace cardtypes {

inline constexpr int kPurviewEdit = 2025;
inline constexpr int kPurviewDelete = 2030;
inline constexpr int kPurviewPoints = 2027;

// Refusal when a type picked by its key has gone since the list was read.
QString goneMessage();

struct CardType {
    qint64 key = -1;  // CardType
    QString name;     // TypeName
    int rebate = 100; // percent of the price the holder pays
    int days = 0;     // FeeTotal: validity in days, 0 never expires
    QString remark;   // TypeBZ
};

// Every type in key order. Columns: CardType,TypeName,Rebate,FeeTotal,TypeBZ.
RowSet list(Database &db);
std::optional<CardType> find(Database &db, qint64 key);

// A pick-list entry: shown by name, carried by key.
struct Choice {
    qint64 key = -1;
    QString name;
};
QVector<Choice> choices(Database &db);
// The type a pick list carried, or the refusal goneMessage() (focus on focusOn) when it was
// deleted meanwhile.
Outcome require(Database &db, qint64 key, const QString &focusOn = {});

// The dialog's 确定: mode Add when t.key < 0, else Modify of that key; loadedName is the name as
// the dialog loaded it. Refusals focus "fedtXM". The name is kept as typed.
Outcome save(AppContext &ctx, const CardType &t, const QString &loadedName = {});

// Deletes the type with its log row. Refused while any card (whatever its state) has the type:
// the message names the first few card numbers and how many there are.
Outcome remove(AppContext &ctx, qint64 key);

// The points rules as the window shows them; a missing row keeps its default.
using PointsRules = ::PointsParameters;
PointsRules loadPointsRules(Database &db);

// Writes the three rows (times 100, as decimal text) and the log row in one transaction, then
// reloads the application's settings. A failure is rolled back, written to the failure log and
// the operation log, and refused with "修改积分规则失败!".
Outcome savePointsRules(AppContext &ctx, const PointsRules &rules);

// Points a payment earns: the amount divided by the base score, to the nearest whole point
// (halves to even). A base score of 0 (or less) earns none.
qint64 pointsFor(Money amount, Money baseScore);

} // namespace cardtypes
