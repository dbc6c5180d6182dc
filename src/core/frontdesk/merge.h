#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QList>
#include <QString>
#include <QStringList>

class AppContext;

// Merging (并单) and splitting (拆单) bills. A group is expressed only by ConsumeMaster.JZDH: a
// main bill holds its own number, a merged bill its main bill's. Lines never move between bills.
namespace merge {

inline constexpr int kMergePurview = 1005;
inline constexpr int kSplitPurview = 1006;

enum class Mode { Merge, Split };

// One list item: the hand card (caption), a time and the card's bill (hidden).
struct Entry {
    QString card, time, bill;
    bool operator==(const Entry &) const = default;
};

// What a window shows for a hand card.
struct Loaded {
    QString main;            // the preselected main hand card: the card's group's main card, else the card
    QStringList mainCards;   // the drop-down: consuming cards whose bill is a main bill, by number
    QList<Entry> candidates; // merge only: the same cards but the main one (time: SP_SYSJ)
    QList<Entry> group;      // the main card's group, main first (time: ConsumeTime)
};
Loaded load(Database &db, const QString &card, Mode mode);

// The group of a main hand card, main first, then by card number. Empty when the card is not
// consuming on an open main bill.
QList<Entry> groupOf(Database &db, const QString &mainCard);

// 保存: the group as the window shows it, its first item the main hand card. The main bill's old
// group falls apart, then every listed bill (and the bills merged under a listed main bill) joins
// the main bill, in one transaction. Only open bills on hand cards still consuming take part: a
// bill settled, split or cleared at another workstation since the window loaded refuses the whole
// save and nothing changes. Refusals: "请选择一个主手牌!", "没有对应的手牌号!", the changed text,
// "并单管理保存失败!" / "拆单管理保存失败!" on a database error. Success carries
// "并单管理保存成功!" / "拆单管理保存成功!" as its message.
Outcome save(AppContext &ctx, Mode mode, const QString &mainCard, const QList<Entry> &group);

inline const QString kChanged = QStringLiteral("手牌[%1]的账单已结账或已改变，请刷新后重试!");

} // namespace merge
