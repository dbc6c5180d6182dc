#pragma once

#include "app/database.h"
#include "frontdesk/checkout.h"

#include <QDate>
#include <QList>
#include <QString>

// Credit accounts (挂账管理): the accounts bills were charged to at checkout, found by a filter,
// and paid later through the ordinary payment (checkout::openAccount, checkout::pay), which
// settles the credited bills and marks the account paid in one transaction.
namespace credit {

enum class Field { Bill = 0, Customer = 1, Operator = 2, Card = 3 }; // 账单号, 顾客姓名, 操作员, 会员卡号
enum class Paid { All = 0, Unpaid = 1, Paid = 2 };                   // 全部, 未付款, 已付款

struct Query {
    Field field = Field::Bill;
    QString value; // a prefix of the chosen field, matched literally
    bool byDate = false;
    QDate from, to; // charged on or after from and before the day after to
    Paid paid = Paid::Unpaid;
};

// The accounts, unpaid first, then by charging time and id. Columns: ID, KHXFSN, GZKH, GZJE, XFZL,
// SJFKJE, KHLX, CustKH, GZSJ, CZYID, GZSM, KHFKBZ, FKSJ.
RowSet accounts(Database &db, const Query &q);

// The amount to pay now: the current sum of the placed lines of the account's bills.
Money amountDue(Database &db, const QString &bill);

// One line of the POS receipt and how the printer prints it.
struct PosLine {
    enum Kind { Free, Item, Rule } kind = Free;
    QString text;
    bool operator==(const PosLine &o) const { return kind == o.kind && text == o.text; }
};

// The receipt between the printer's opening (title, welcome) and closing (rule, footer, feed):
// time, bill number, the placed lines with their marks, the totals, each tender used, tendered and change.
QList<PosLine> receiptBody(const QString &bill, const QString &now, const RowSet &lines, const checkout::Result &r);

// "消费项目       单价   数量 金额" item line: name to 15 bytes, price to 7, quantity to 5, amount.
QString itemLine(const QString &name, Money price, qint64 quantity, Money amount);

} // namespace credit
