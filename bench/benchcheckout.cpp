// Checkout benchmark: a group of 3 merged bills with 8 lines each, paid by member card and cash,
// through the program's own settlement, next to the same statements run bare on the engine's C API
// in one transaction (the floor). Opening the checkout window (the group and its lines) and the
// card password check are timed on their own rows.
//
//   tarvel_benchcheckout --home DIR [--runs 200]
//
// Writes real bills on free hand cards and settles them (each commit synced as the program does),
// and takes them all away again at the end.

#include "benchbare.h"
#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "frontdesk/billing.h"
#include "frontdesk/checkout.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "members/cardpasswords.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace bench;

namespace {

// Answers yes to every confirmation, so settlement never waits on a prompt.
const Confirm yes = [](const QString &) { return true; };

// What the runs draw from: up to four service and four goods item ids, the lowest attendant
// number, and the free hand cards in SP_No order. next indexes the first unused card; each group
// takes three and none are handed back.
struct Setup {
    QList<qint64> services, goods;
    QString attendant;
    QStringList freeCards;
    int next = 0;
};

// Three bills of 8 ordered lines on free hand cards, merged under the first.
QStringList group(AppContext &ctx, Setup &s) {
    Database &db = ctx.database();
    QStringList bills;
    for (int b = 0; b < 3; ++b) {
        const QString card = s.freeCards.at(s.next++);
        // Each bill gets the next free card; a refused opening throws, ending the bench through
        // the catch in main.
        if (!billing::openBill(ctx, {card, 1, {}, handcards::Free}).ok)
            throw DbError(QStringLiteral("could not open a bill on ") + card);
        const auto opened = consumption::open(ctx, card);
        for (int i = 0; i < 8; ++i) {
            // Even positions are service lines carrying the attendant, odd ones goods without; i/2
            // walks items 0 to 3, e.g. i=5 is goods item 2, wrapped by the list size when fewer
            // than four were found.
            const bool service = i % 2 == 0;
            consumption::addLine(ctx, opened.header,
                                 service ? s.services.at(i / 2 % s.services.size())
                                         : s.goods.at(i / 2 % s.goods.size()),
                                 service ? s.attendant : QString());
        }
        // A refused order throws and so stops the bench.
        if (!consumption::placeOrder(ctx, opened.header).outcome.ok)
            throw DbError(QStringLiteral("order refused"));
        consumption::close(ctx, opened.header);
        bills << opened.header.bill;
    }
    // Points the second and third bills' JZDH at the first bill, in one transaction, which makes
    // the first the group's main bill; the first bill's own JZDH is left as opening set it.
    Transaction tx(db);
    for (int b = 1; b < 3; ++b)
        db.exec(QStringLiteral("update ConsumeMaster set JZDH=:m where KHConsumeSN=:b"),
                {{QStringLiteral(":m"), bills.first()}, {QStringLiteral(":b"), bills.at(b)}});
    tx.commit();
    return bills;
}

// The settlement's statements as the program runs them for a card-and-cash payment, bare.
void bareSettle(Bare &bare, const checkout::Group &g, const QString &cardId, Money cardAmount, Money cash,
                Money payable, const QString &now, const QString &attendant) {
    const QString main = g.mainBill;
    // begin and commit are sent as plain statements, so the whole bare settlement runs as one
    // transaction on the engine.
    bare.run(QStringLiteral("begin"));
    // Matches the main bill only while it is still unsettled (JZBZ=0) and its own group head.
    // Points, rate and the other fixed figures are constants, so the floor repeats the statements'
    // work rather than the program's sums.
    bare.run(QStringLiteral("update ConsumeMaster set SJXFCJE=:SJXFCJE,RealCash=:RealCash,CurrJF=:CurrJF,ZPJE=:ZPJE,"
                            "DJQJE=:DJQJE,XYKJE=:XYKJE,XYKH=:XYKH,XFZL=:XFZL,ZLJE=:ZLJE,JZBZ=1,CardID=:CardID,"
                            "CustomerID=:CustomerID,ConCustID=:ConCustID,KYE=0,HYKJE=:HYKJE,JJBBZ=0,FPBZ=:FPBZ "
                            "where KHConsumeSN=:bill and JZDH=:bill and JZBZ=0"),
             {{QStringLiteral(":SJXFCJE"), payable.fen()},
              {QStringLiteral(":RealCash"), cash.fen()},
              {QStringLiteral(":CurrJF"), 10},
              {QStringLiteral(":ZPJE"), 0},
              {QStringLiteral(":DJQJE"), 0},
              {QStringLiteral(":XYKJE"), 0},
              {QStringLiteral(":XYKH"), QString()},
              {QStringLiteral(":XFZL"), 90},
              {QStringLiteral(":ZLJE"), 0},
              {QStringLiteral(":CardID"), cardId},
              {QStringLiteral(":CustomerID"), QStringLiteral("1")},
              {QStringLiteral(":ConCustID"), 1},
              {QStringLiteral(":HYKJE"), cardAmount.fen()},
              {QStringLiteral(":FPBZ"), 0},
              {QStringLiteral(":bill"), main}});
    // CardState=1 and Balance>=:amount guard the debit; if either fails no row changes, and run
    // reports nothing of it since it returns only a first cell.
    bare.run(QStringLiteral("update CardInfo set Balance=Balance-:amount,TotalScore=TotalScore+:jf,CurrentScore="
                            "CurrentScore+:jf,TotalExpenditure=TotalExpenditure+:amount where CardID=:card and "
                            "CardState=1 and Balance>=:amount"),
             {{QStringLiteral(":amount"), cardAmount.fen()},
              {QStringLiteral(":jf"), 10},
              {QStringLiteral(":card"), cardId}});
    // The new balance is the one result the floor uses, written onto the main bill as KYE.
    const QVariant kye = bare.run(QStringLiteral("select Balance from CardInfo where CardID=:card"),
                                  {{QStringLiteral(":card"), cardId}});
    bare.run(QStringLiteral("update ConsumeMaster set KYE=:kye where KHConsumeSN=:bill"),
             {{QStringLiteral(":kye"), kye.toLongLong()}, {QStringLiteral(":bill"), main}});
    bare.run(QStringLiteral("Insert Into CardBill(CardID,OpType,OpUser,Amount,Description,KHConsumeSN) "
                            "Values(:CardID,:OpType,:OpUser,:Amount,:Description,:KHConsumeSN)"),
             {{QStringLiteral(":CardID"), cardId},
              {QStringLiteral(":OpType"), QStringLiteral("消费")},
              {QStringLiteral(":OpUser"), QStringLiteral("admin")},
              {QStringLiteral(":Amount"), payable.fen()},
              {QStringLiteral(":Description"), QStringLiteral("客户持卡消费。")},
              {QStringLiteral(":KHConsumeSN"), main}});
    // This select and the sum after it repeat the group reads of the settlement; their results are
    // dropped.
    bare.run(QStringLiteral("select KHConsumeSN,XFSPH from ConsumeMaster where JZDH=:main order by case when "
                            "KHConsumeSN=:main then 0 else 1 end,KHConsumeSN"),
             {{QStringLiteral(":main"), main}});
    bare.run(QStringLiteral("select sum(RealPay) from ConsumeDetail where KHConsumeSN in (select KHConsumeSN from "
                            "ConsumeMaster where JZDH=:main)"),
             {{QStringLiteral(":main"), main}});
    // Index 0 must be the main bill: the first update already set its JZBZ to 1, so it is matched
    // with expect 1 and stays 1, while every other bill moves from 0 to 9.
    for (int i = 0; i < g.bills.size(); ++i) {
        const QString &b = g.bills.at(i);
        bare.run(QStringLiteral("select sum(Cost) as zqje,sum(RealPay) as zhje from ConsumeDetail where "
                                "KHConsumeSN=:bill"),
                 {{QStringLiteral(":bill"), b}});
        bare.run(QStringLiteral("update ConsumeMaster set FeeTotal=:fee,XFZL=:rate,RealFeeTotal=:real,ZDZHJE=:zd,"
                                "JZSJ=:now,JZR_ID=:op,JZBZ=:flag where KHConsumeSN=:bill and JZDH=:main and "
                                "JZBZ=:expect"),
                 {{QStringLiteral(":fee"), 100},
                  {QStringLiteral(":rate"), 90},
                  {QStringLiteral(":real"), 100},
                  {QStringLiteral(":zd"), 90},
                  {QStringLiteral(":now"), now},
                  {QStringLiteral(":op"), QStringLiteral("admin")},
                  {QStringLiteral(":flag"), i == 0 ? 1 : 9},
                  {QStringLiteral(":bill"), b},
                  {QStringLiteral(":main"), main},
                  {QStringLiteral(":expect"), i == 0 ? 1 : 0}});
        // Frees each bill's hand card, matched on card and bill together; g.cards is read in step
        // with g.bills.
        bare.run(QStringLiteral("update SPXX set KHConsumeSN='',SP_State=0 where SP_No=:card and KHConsumeSN=:bill"),
                 {{QStringLiteral(":card"), g.cards.at(i)}, {QStringLiteral(":bill"), b}});
    }
    // The per-attendant sums are not used; the next update subtracts a fixed 12 from the
    // attendant's gzcs, floored at 0, e.g. 5 becomes 0 and 20 becomes 8.
    bare.run(QStringLiteral("select XFFWBH,sum(Num) as jjbz from ConsumeDetail inner join ConsumeMaster on "
                            "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where XDFlg=1 and "
                            "ConsumeMaster.JZDH=:main group by XFFWBH order by XFFWBH"),
             {{QStringLiteral(":main"), main}});
    bare.run(QStringLiteral("update fwyxx set gzcs=case when gzcs-:n<0 then 0 else gzcs-:n end where fwbh=:f"),
             {{QStringLiteral(":n"), 12}, {QStringLiteral(":f"), attendant}});
    bare.run(
        QStringLiteral("insert into OpLog(UserID,PurviewID,Result,Description) values(:u,1003,'成功',:d)"),
        {{QStringLiteral(":u"), QStringLiteral("admin")}, {QStringLiteral(":d"), QStringLiteral("客户持卡消费。")}});
    bare.run(QStringLiteral("commit"));
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString homeArg = bench::option(args, QStringLiteral("home"));
    if (homeArg.isEmpty()) {
        std::fprintf(stderr, "usage: tarvel_benchcheckout --home DIR [--runs 200]\n");
        return 2;
    }
    const QString home = QDir(homeArg).absolutePath();
    // At least 10 runs whatever --runs says; a non-numeric value gives toInt 0 and so 10.
    const int runs = std::max(10, bench::option(args, QStringLiteral("runs"), QStringLiteral("200")).toInt());
    try {
        // Set below to the data's own current time, so the bills are written on the generated
        // data's last day.
        FixedClock clock(QDateTime::currentDateTime());
        bench::SilentPrompts prompts;
        AppContext ctx(home, clock, prompts);
        ctx.db = bench::openHome(home);
        Database &db = *ctx.db;
        datamodule::ensureNoCardMember(db);
        const bool embedded = db.engine() == Database::Engine::Embedded;
        std::unique_ptr<Bare> bare = Bare::on(db);
        clock.set(bench::dataNow(db));
        ctx.operatorId = QStringLiteral("admin");
        ctx.settings.stockKeeping = false;

        Setup s;
        // Keeps the first four service and first four goods items in the order items returns them.
        for (const auto &item : consumption::items(db)) {
            if (item.service && s.services.size() < 4)
                s.services << item.id;
            else if (!item.service && s.goods.size() < 4)
                s.goods << item.id;
        }
        // The attendant with the lowest number carries every service line and takes the gzcs
        // decrement.
        s.attendant = db.scalar(QStringLiteral("select fwbh from fwyxx order by fwbh")).toString();
        {
            Statement st =
                db.prepare(QStringLiteral("select SP_No from SPXX where SP_State=0 and KHConsumeSN='' order by SP_No"));
            while (st.next())
                s.freeCards << st.value(0).toString();
        }
        // Each run builds two groups of three bills, six cards, over runs+1 runs counting the
        // warm-up; e.g. 200 runs need 1206 free cards.
        const int needed = (runs + 1) * 6;
        if (s.freeCards.size() < needed || s.services.isEmpty() || s.goods.isEmpty()) {
            std::fprintf(stderr, "need %d free hand cards, service and goods items\n", needed);
            return 1;
        }
        // Two cards in use that will not run dry: one with the initial password, one with its own.
        const RowSet cards = db.query(QStringLiteral(
            "select CardID,Balance,CardPwd,CurrentScore,TotalScore,TotalExpenditure from CardInfo where CardState=1 "
            "order by CardID limit 2"));
        if (cards.size() < 2)
            throw DbError(QStringLiteral("the data has fewer than 2 cards in use"));
        const QString cardId = cards.value(0, QStringLiteral("CardID")).toString();
        const QString hashedCard = cards.value(1, QStringLiteral("CardID")).toString();
        // Adds 100000000 to both balances and puts both cards on the initial marker; the second
        // then gets its own password through the program's change, so one card checks against the
        // marker and the other against a hash.
        db.exec(QStringLiteral("update CardInfo set Balance=Balance+100000000,CardPwd=:m where CardID in (:a,:b)"),
                {{QStringLiteral(":m"), cardpasswords::initialMarker()},
                 {QStringLiteral(":a"), cardId},
                 {QStringLiteral(":b"), hashedCard}});
        const QString initial = cardpasswords::initialPassword(db);
        if (!cardpasswords::changeCardPassword(ctx, hashedCard, initial, QStringLiteral("246810"),
                                               QStringLiteral("246810"))
                 .ok)
            throw DbError(QStringLiteral("could not set a card password"));

        // The highest OpLog and CardBill IDs and every attendant's gzcs before the runs, so the
        // cleanup can delete what the runs added and restore the counts.
        const qint64 maxLog = db.scalar(QStringLiteral("select coalesce(max(ID),0) from OpLog")).toLongLong();
        const qint64 maxMove = db.scalar(QStringLiteral("select coalesce(max(ID),0) from CardBill")).toLongLong();
        const RowSet gzcs = db.query(QStringLiteral("select fwbh,gzcs from fwyxx"));
        QStringList created;

        std::printf("tarvel_benchcheckout: %s (%s)\n  %lld bills, %lld lines, %lld cards; %d runs; load %s\n\n",
                    qPrintable(db.path()), embedded ? "embedded, synchronous=FULL" : "PostgreSQL",
                    db.scalar(QStringLiteral("select count(*) from ConsumeMaster")).toLongLong(),
                    db.scalar(QStringLiteral("select count(*) from ConsumeDetail")).toLongLong(),
                    db.scalar(QStringLiteral("select count(*) from CardInfo")).toLongLong(), runs,
                    qPrintable(bench::loadAverage()));
        std::printf("%-34s %9s %9s %9s %9s %7s %7s\n", "milliseconds", "median", "p99", "floor", "floor99", "ratio",
                    "ratio99");

        std::vector<double> openMs, openFloor, payMs, payFloor;
        // i runs from 0 to runs inclusive; run 0 is a warm-up whose timings are dropped by the i >
        // 0 test below.
        for (int i = 0; i <= runs; ++i) {
            // mine is settled by the program and twin by the bare statements, so each path works
            // on a fresh group of the same shape.
            const QStringList mine = group(ctx, s);
            const QStringList twin = group(ctx, s);
            created << mine << twin;
            checkout::Opened o;
            RowSet lines;
            const double tOpen = timed([&] {
                // s.next-6 is the first card of mine, since the two groups just built took six
                // cards, and s.next-3 below is the first card of twin.
                o = checkout::open(db, s.freeCards.at(s.next - 6));
                lines = checkout::lines(db, o.group);
            });
            // 24 lines is 3 bills times 8; any other count means the group did not come out as
            // built.
            if (!o.outcome.ok || lines.size() != 24)
                throw DbError(QStringLiteral("checkout open: ") + o.outcome.message);
            checkout::Opened twinGroup;
            // The floor runs the open's four reads against twin, so the program and the floor
            // never read the same group.
            const double fOpen = timed([&] {
                bare->run(QStringLiteral("select XFSPH,XFRH,KHConsumeSN,ConsumeTime,JZBZ from ConsumeMaster where "
                                         "KHConsumeSN=(select ConsumeMaster.JZDH from SPXX inner join ConsumeMaster on "
                                         "SPXX.KHConsumeSN=ConsumeMaster.KHConsumeSN where SP_No=:card and "
                                         "SPXX.KHConsumeSN<>'')"),
                          {{QStringLiteral(":card"), s.freeCards.at(s.next - 3)}});
                bare->run(QStringLiteral("select KHConsumeSN,XFSPH from ConsumeMaster where JZDH=:main order by case "
                                         "when KHConsumeSN=:main then 0 else 1 end,KHConsumeSN"),
                          {{QStringLiteral(":main"), twin.first()}});
                bare->run(QStringLiteral("select sum(RealPay) from ConsumeDetail where KHConsumeSN in (select "
                                         "KHConsumeSN from ConsumeMaster where JZDH=:main)"),
                          {{QStringLiteral(":main"), twin.first()}});
                bare->run(QStringLiteral("select ConsumeDetail.KHConsumeSN,ID,ConsumeItemID,ConItemName,Unit,ItemFLBH,"
                                         "Price,Num,Cost,Rebate,RealPay,XFFWBH,XDFlg,PrintFlg,ItemFlag,SM1,tcxmid,"
                                         "itemtcb,tcje from ConsumeDetail inner join ConsumeMaster on "
                                         "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where ConsumeMaster.JZDH="
                                         ":main order by case when ConsumeDetail.KHConsumeSN=:main then 0 else 1 end,"
                                         "ConsumeDetail.KHConsumeSN,ID"),
                          {{QStringLiteral(":main"), twin.first()}});
            });
            // Opened through the program outside any timing, only to get twin's Group for
            // bareSettle.
            twinGroup = checkout::open(db, s.freeCards.at(s.next - 3));

            // Both settlements pay with the same member card, so it is debited twice per run.
            const auto found = checkout::findCard(db, cardId);
            checkout::Payment p;
            p.consumption = o.group.consumption;
            p.card = found.card;
            p.tenders.card = true;
            p.tenders.cash = true;
            // The payable follows from the group's consumption, the card's discount and the
            // payment's mode.
            const Money payable = checkout::payable(p.consumption, found.card.discount, p.mode);
            // E.g. a payable of 180 yuan gives 170 on the card and 20 in cash.
            p.tenders.cardAmount = payable - Money::fromYuan(10); // the rest in cash
            p.tenders.cashAmount = Money::fromYuan(20);
            checkout::Settled settled;
            const double tPay = timed([&] { settled = checkout::pay(ctx, o.group, p, yes); });
            if (!settled.outcome.ok)
                throw DbError(QStringLiteral("payment refused: ") + settled.outcome.message);
            // bareSettle gets the same card, amounts and payable, and the fixed clock's text as
            // the settlement time.
            const double fPay = timed([&] {
                bareSettle(*bare, twinGroup.group, cardId, p.tenders.cardAmount, p.tenders.cashAmount, payable,
                           clock.nowText(), s.attendant);
            });
            if (i > 0) {
                openMs.push_back(tOpen);
                openFloor.push_back(fOpen);
                payMs.push_back(tPay);
                payFloor.push_back(fPay);
            }
        }
        report("checkout window: group and lines", openMs, openFloor);
        report("pay: card + cash, 3 bills x 8", payMs, payFloor);

        std::vector<double> initialMs, hashedMs, none;
        // At most 20 checks per password kind; verifyCard's result is not checked, and the
        // all-zero floor makes report print ratios of 0.00.
        for (int i = 0; i < std::min(runs, 20); ++i) {
            initialMs.push_back(timed([&] { checkout::verifyCard(db, cardId, initial); }));
            hashedMs.push_back(timed([&] { checkout::verifyCard(db, hashedCard, QStringLiteral("246810")); }));
        }
        none.assign(initialMs.size(), 0.0);
        report("card check, initial password", initialMs, none);
        report("card check, own password (hash)", hashedMs, none);

        // Everything the runs wrote goes again.
        {
            Transaction tx(db);
            // Deletes the lines and bills of every created bill, mine and twin alike, and resets
            // any hand card still pointing at one.
            for (const QString &sn : created) {
                db.exec(QStringLiteral("delete from ConsumeDetail where KHConsumeSN=:s"), {{QStringLiteral(":s"), sn}});
                db.exec(QStringLiteral("delete from ConsumeMaster where KHConsumeSN=:s"), {{QStringLiteral(":s"), sn}});
                db.exec(QStringLiteral("update SPXX set SP_State=0,SP_RCSL=0,SP_SYSJ=null,BZ='',KHConsumeSN='' where "
                                       "KHConsumeSN=:s"),
                        {{QStringLiteral(":s"), sn}});
            }
            // Rows above the saved maxima are the log entries and card moves the runs wrote.
            db.exec(QStringLiteral("delete from OpLog where ID>:id"), {{QStringLiteral(":id"), maxLog}});
            db.exec(QStringLiteral("delete from CardBill where ID>:id"), {{QStringLiteral(":id"), maxMove}});
            for (int i = 0; i < gzcs.size(); ++i)
                db.exec(QStringLiteral("update fwyxx set gzcs=:g where fwbh=:f"),
                        {{QStringLiteral(":g"), gzcs.rows[i][1]}, {QStringLiteral(":f"), gzcs.rows[i][0]}});
            // Puts back the two cards' balance, password and point totals as read before the runs.
            for (int i = 0; i < cards.size(); ++i)
                db.exec(QStringLiteral("update CardInfo set Balance=:b,CardPwd=:p,CurrentScore=:c,TotalScore=:t,"
                                       "TotalExpenditure=:e where CardID=:id"),
                        {{QStringLiteral(":b"), cards.rows[i][1]},
                         {QStringLiteral(":p"), cards.rows[i][2]},
                         {QStringLiteral(":c"), cards.rows[i][3]},
                         {QStringLiteral(":t"), cards.rows[i][4]},
                         {QStringLiteral(":e"), cards.rows[i][5]},
                         {QStringLiteral(":id"), cards.rows[i][0]}});
            // One transaction, so the cleanup is applied as a whole.
            tx.commit();
        }
        std::printf("\nload at the end %s\n", qPrintable(bench::loadAverage()));
        return 0;
    } catch (const DbError &e) {
        std::fprintf(stderr, "tarvel_benchcheckout: %s\n", qPrintable(e.text()));
        return 1;
    }
}
