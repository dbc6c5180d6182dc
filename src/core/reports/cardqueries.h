#pragma once

#include "app/database.h"
#include "app/refusal.h"
#include "reports/reportquery.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The member and card queries of the back office. Every typed value is bound; prefix filters
// match the typed text literally. Statements never carry the card password.
namespace cardqueries {

// A query's rows, or a refusal of its filter values.
struct Result {
    Outcome outcome = Outcome::success();
    RowSet rows;
};

// 1 "正在使用", 2 "已挂失", 3 "已退卡", 4 "已过期", otherwise empty.
QString cardStateText(int state);
// The state a typed word stands for: 正在使用 1, 挂失 2, 退卡 3, 已过期 4, none of them 0.
int cardStateFromWords(const QString &text);

// Card balance query: one condition on the chosen field.
enum BalanceField { ByCardId, ByName, ByIdNumber, ByType, ByState, ByScore, ByBalance, ByExpenditure };
QStringList balanceFieldCaptions(); // "会员卡号" ... "累计消费", by BalanceField
QStringList comparisonOperators();  // ">", "<", "=", ">=", "<=", "<>"

struct BalanceFilter {
    int field = ByCardId;
    QString value;  // text fields and the state words
    int op = 0;     // index into comparisonOperators()
    QString value2; // the number compared with
};
// A value that is not a number of the field's kind is refused with "输入格式不正确!" (error icon)
// and the rows come back empty, so the window shows an empty list.
// The query, by card number, for a grid that reads it a page at a time; on a refusal q selects
// nothing.
Outcome cardBalanceQuery(const BalanceFilter &f, ReportQuery &q);
Result cardBalance(Database &db, const BalanceFilter &f); // every row

// Member information: members joined to their cards (members without a card are not listed).
struct MemberFilter {
    QString cardId; // always applied
    QString name, hobby, address;
};
ReportQuery membersQuery(const MemberFilter &f); // by card number
RowSet members(Database &db, const MemberFilter &f);

// Recharges and openings of cards between two days (both included).
struct RechargeFilter {
    QString cardId; // always applied
    QString operatorName, name;
    QString amount; // a number other than 0 restricts to that amount
    QDate from, to;
};
// A non-empty amount that is not a number is refused with "金额格式不正确!" (error icon).
Result recharges(Database &db, const RechargeFilter &f);

// Cards issued between two days; column SL is 1 on every row so that its total counts the cards.
QStringList issueStateCaptions(); // "所有", "正在使用", "已挂失", "已退卡", "已过期"
struct IssueFilter {
    QString cardId; // always applied
    QString typeName, name, issuer;
    int state = 0; // index of issueStateCaptions(); 0 is every state
    QDate from, to;
};
RowSet issuedCards(Database &db, const IssueFilter &f);

// Gift exchanges between two days.
struct ExchangeFilter {
    QString cardId, giftName, operatorName, name;
    QDate from, to;
};
RowSet giftExchanges(Database &db, const ExchangeFilter &f);

// Date bounds as the statements compare them: from-day 00:00:00 and the day after the to-day.
QString dayStart(const QDate &d);
QString dayAfter(const QDate &d);

} // namespace cardqueries
