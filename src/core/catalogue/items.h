#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QString>
#include <QVector>

#include <optional>

class AppContext;
struct SysSettings;

namespace catalogue {

// Which column the item search box filters on.
enum class ItemSearch { All, Name, ShortCode };

// The item list: every item with its category name and stock quantity (NULL when it has no
// stock row), optionally filtered by a prefix of the name or of the short code.
RowSet itemList(Database &db, ItemSearch field = ItemSearch::All, const QString &text = {});

// "分类" as the list shows it: the category name, or the item's own code when no category
// matches or the name is blank.
QString itemCategoryText(const RowSet &rows, int row);

// One entry of the item dialog's category pick list; "未分类" has an empty code and flag 0.
struct CategoryChoice {
    QString code;
    QString name;
    bool service = false;
};
QVector<CategoryChoice> itemCategoryChoices(Database &db);

struct ItemRecord {
    qint64 id = -1;
    QString category;
    QString name;
    QString unit;
    QString shortCode;
    Money price;
    bool stockTracked = false;
    int rule = 0; // tcfs: 0 none, 1 percent of the amount, 2 amount per unit
    // tcjeb, a two-decimal value: the percent (12.50 is 12.5 %) or the amount per unit.
    Money ruleValue;
};
std::optional<ItemRecord> loadItem(Database &db, qint64 id);

enum class ItemMode { Add, Modify };

struct ItemInput {
    ItemMode mode = ItemMode::Add;
    qint64 id = -1;
    QString name;
    QString unit;
    QString shortCode;       // as typed
    QString loadedShortCode; // Modify: the code when the dialog was loaded
    Money price;
    QString category; // empty for "未分类"
    bool stockTracked = false;
    bool commission = false; // "服务类商品是否提成" ticked
    int chosenRule = 0;      // 0 when neither radio button is chosen
    Money percent;           // first value (rule 1), two decimals
    Money perUnit;           // second value (rule 2)
};

// Validates and saves the item in one transaction with its operation-log row. On success
// value holds the item's key.
Outcome saveItem(AppContext &ctx, const ItemInput &in);

// Refuses to delete an item that still has stock while stock keeping is on.
Outcome checkDeleteItem(const SysSettings &settings, Database &db, qint64 id);
// Removes the item and its stock row together.
void deleteItem(Database &db, qint64 id);

} // namespace catalogue
