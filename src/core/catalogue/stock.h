#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QString>

namespace catalogue {

// What an item lookup found for the intake window.
struct StockItem {
    bool found = false;
    qint64 id = -1;
    double stock = 0; // 0 when the item has no stock row yet
    QString name;
    QString unit;
};

// Which typed keys the window clears after a refused lookup.
enum class ClearKeys { None, ShortCode, Both };

// Finds a stock-tracked item by its exact short code and/or exact name (both must match the same
// item when both are given). On refusal clear says which edits the window empties.
Outcome lookupStockItem(Database &db, const QString &shortCode, const QString &name, StockItem &out, ClearKeys &clear);

// Adds qty (negative lowers) to the item's stock and cumulative intake; the first intake creates
// the stock row with the item's name and short code at that time.
void addItemStock(Database &db, qint64 id, int qty);

// Current stock of the gift of that exact name; refusal "不存在该礼品!" when there is none.
Outcome lookupGift(Database &db, const QString &name, double &stock);
// The checks before a gift intake is asked for, in order.
Outcome checkGiftIntake(Database &db, const QString &name, int qty);
// Adds qty to every gift of that name.
void addGiftStock(Database &db, const QString &name, int qty);

} // namespace catalogue
