// Bills that reach checkout: opened, ordered, merged, and a member card to pay them with.
#pragma once

#include "frontdeskfixture.h"

#include "frontdesk/billing.h"
#include "frontdesk/checkout.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "members/cardpasswords.h"

#include <tuple>

namespace fixture {

// Parses a literal amount such as "98.10" into Money; the parse result is dereferenced directly,
// so only literals that parse belong here.
inline Money yuan(const char *text) {
    return *Money::parse(QString::fromUtf8(text));
}

// A Confirm that answers yes to every question, so a settlement runs on past its prompt.
inline const Confirm yes = [](const QString &) { return true; };

// A bill on the hand card with ordered lines: (item, attendant, quantity) each.
inline QString billWith(TestApp &app, const QString &card, const QList<std::tuple<qint64, QString, qint64>> &lines) {
    // Any failure while building the bill ends the whole test run through qFatal, so no test ever
    // sees a half-built bill.
    if (!billing::openBill(*app.ctx, {card, 1, {}, handcards::Free}).ok)
        qFatal("open failed");
    const auto opened = consumption::open(*app.ctx, card);
    for (const auto &[item, attendant, num] : lines) {
        if (!consumption::addLine(*app.ctx, opened.header, item, attendant).ok)
            qFatal("add failed");
        // Quantity 1 is what addLine leaves, so only other quantities need a call; the line to
        // change is taken as the newest ConsumeDetail row by max(ID), the one addLine just
        // inserted.
        if (num != 1)
            consumption::setQuantity(*app.ctx, intOf(app.db(), "select max(ID) from ConsumeDetail"), num);
    }
    // With no lines, no order is placed, so the bill stays open with nothing placed on it.
    if (!lines.isEmpty() && !consumption::placeOrder(*app.ctx, opened.header).outcome.ok)
        qFatal("order failed");
    // The bill number comes from the header that consumption::open returned for the card.
    consumption::close(*app.ctx, opened.header);
    return opened.header.bill;
}

// Three bills under A01's: A01 足疗 x1 (07), A02 搓背 x1 (08), B01 可乐 x2. 68 + 30 + 11 = 109.00.
struct Three {
    QString main, second, third;
};
// Seeds the centre, then opens one bill per hand card. Worked total: 足疗 68.00 + 搓背 30.00 + 2 × 可乐
// 5.50 = 109.00, with load on attendants 07 and 08 only.
inline Three threeBills(TestApp &app) {
    centre(app);
    Three t;
    t.main = billWith(app, QStringLiteral("A01"), {{1, QStringLiteral("07"), 1}});
    t.second = billWith(app, QStringLiteral("A02"), {{2, QStringLiteral("08"), 1}});
    t.third = billWith(app, QStringLiteral("B01"), {{3, QString(), 2}});
    // Pointing JZDH of the second and third bills at the main bill's number is what merges them
    // into one group; the main bill's own JZDH is left as opened.
    for (const QString &b : {t.second, t.third})
        app.db().exec(QStringLiteral("update ConsumeMaster set JZDH=:m where KHConsumeSN=:o"),
                      {{QStringLiteral(":m"), t.main}, {QStringLiteral(":o"), b}});
    return t;
}

// Card 8001 of type 金卡 (discount 90) holding balance and 5 points.
inline void addMemberCard(TestApp &app, Money balance, const QString &no = QStringLiteral("8001")) {
    Database &db = app.db();
    // Only the first call creates the rebate type; later calls reuse the lowest CardType, so every
    // card made here shares that type.
    if (intOf(db, "select count(*) from RebateInfo") == 0)
        exec(db, "insert into RebateInfo(TypeName,Rebate) values('金卡',90)");
    const qint64 type = intOf(db, "select min(CardType) from RebateInfo");
    // A new customer row is inserted on each call, and its key is read back from CustID to link
    // the card.
    const qint64 cust = db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,FSBZ) "
                                                 "values('张三','110101199001011234',1)"),
                                  {}, QStringLiteral("CustID"));
    // The card is stored in state 1 with 5 current and 5 total points, and its password column
    // holds cardpasswords::initialMarker().
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CustomerID,CardState,Balance,"
                           "CurrentScore,TotalScore) values(:no,:t,:pwd,:c,'110101199001011234',1,:b,5,5)"),
            {{QStringLiteral(":no"), no},
             {QStringLiteral(":t"), type},
             {QStringLiteral(":pwd"), cardpasswords::initialMarker()},
             {QStringLiteral(":c"), cust},
             {QStringLiteral(":b"), QVariant::fromValue(balance)}});
}

// Aborts the run with checkout's own message when the group cannot be opened, so callers always
// get a usable Group.
inline checkout::Group groupOf(TestApp &app, const QString &card) {
    const auto o = checkout::open(app.db(), card);
    if (!o.outcome.ok)
        qFatal("checkout open failed: %s", qPrintable(o.outcome.message));
    return o.group;
}

// The whole payable from card 8001 when withCard, else in cash.
inline checkout::Payment payAll(TestApp &app, const checkout::Group &g, bool withCard) {
    // With the card, the card alone pays the discounted payable worked out from the card's own
    // discount and p.mode, and cash is switched off; without it, the cash amount equals the
    // undiscounted consumption.
    checkout::Payment p;
    p.consumption = g.consumption;
    if (withCard) {
        const auto found = checkout::findCard(app.db(), QStringLiteral("8001"));
        p.card = found.card;
        p.tenders.card = true;
        p.tenders.cash = false;
        p.tenders.cardAmount = checkout::payable(g.consumption, found.card.discount, p.mode);
    } else {
        p.tenders.cashAmount = g.consumption;
    }
    return p;
}

// Reads gzcs, the attendant counter that ordering services raises and settling lowers.
inline qint64 busy(Database &db, const char *fwbh) {
    return db
        .scalar(QStringLiteral("select gzcs from fwyxx where fwbh=:f"),
                {{QStringLiteral(":f"), QString::fromUtf8(fwbh)}})
        .toLongLong();
}

// Everything a settlement or reversal may change, to compare before and after a refused one.
inline QString snapshot(Database &db) {
    // Each query's values are joined with '|' and each query ends with a newline, so any changed
    // value or any added or removed row changes the string. Unlike the checkout suite's version,
    // it takes whole KHGZXX rows and the cancel columns of ConsumeMaster, so reversals are covered
    // too.
    QString s;
    for (const char *sql :
         {"select KHConsumeSN,JZBZ,FeeTotal,RealFeeTotal,ZDZHJE,SJXFCJE,HYKJE,JZSJ,IsCanceled,CZSJ from ConsumeMaster "
          "order by KHConsumeSN",
          "select SP_No,SP_State,KHConsumeSN from SPXX order by SP_No",
          "select CardID,Balance,CurrentScore,TotalScore,TotalExpenditure from CardInfo order by CardID",
          "select count(*) from CardBill", "select ID,KHFKBZ,XFZL,SJFKJE,FKSJ from KHGZXX order by ID",
          "select fwbh,gzcs from fwyxx order by fwbh"}) {
        const RowSet r = db.query(QString::fromUtf8(sql));
        for (const auto &row : r.rows)
            for (const auto &v : row)
                s += v.toString() + QLatin1Char('|');
        s += QLatin1Char('\n');
    }
    return s;
}

// Counts OpLog rows that match permission, result and description all at once, so a log under
// another permission or with another text counts for nothing.
inline qint64 logRows(Database &db, int purview, const QString &result, const QString &description) {
    return db
        .scalar(QStringLiteral("select count(*) from OpLog where PurviewID=:p and Result=:r and Description=:d"),
                {{QStringLiteral(":p"), purview}, {QStringLiteral(":r"), result}, {QStringLiteral(":d"), description}})
        .toLongLong();
}

} // namespace fixture
