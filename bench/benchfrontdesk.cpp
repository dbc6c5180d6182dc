// Front-desk benchmark: the board's load and refresh, opening a bill, adding a line and placing an
// order of 8 lines, each timed through the program's own core code and, next to it, the same
// statements run bare on the engine's C API (the floor).
//
//   tarvel_benchfrontdesk --home DIR [--runs 200]
//
// Writes real bills (each commit synced as the program does) on free hand cards of the data's last
// day, and takes them all away again at the end.

#include "benchbare.h"
#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "app/dbbackend.h"
#include "frontdesk/billing.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace bench;

// The statements the bare floor runs for a board load; they also head the plan list printed at the
// end for the embedded engine.
const QString kBoardRooms = QStringLiteral("select R_No,R_Name from K_Room order by R_No");
const QString kBoardCards = QStringLiteral("select SP_No,SP_State from SPXX where 1=1 order by R_No,SP_No");

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    // --home is required; without it the usage text is printed and the exit code is 2.
    const QString homeArg = bench::option(args, QStringLiteral("home"));
    if (homeArg.isEmpty()) {
        std::fprintf(stderr, "usage: tarvel_benchfrontdesk --home DIR [--runs 200]\n");
        return 2;
    }
    const QString home = QDir(homeArg).absolutePath();
    // At least 10 runs. A value that is not a number gives toInt() 0 and so 10, and --runs 5 also
    // becomes 10.
    const int runs = std::max(10, bench::option(args, QStringLiteral("runs"), QStringLiteral("200")).toInt());
    try {
        // Starts at wall time because the data's last moment can only be read once the database is
        // open; it is reset to that moment further down.
        FixedClock clock(QDateTime::currentDateTime());
        bench::SilentPrompts prompts;
        AppContext ctx(home, clock, prompts);
        ctx.db = bench::openHome(home); // migrated as the program does on start-up
        Database &db = *ctx.db;
        // Chooses "begin immediate" for the bare transactions, which takes the embedded engine's
        // write lock at the start, versus a plain "begin" for PostgreSQL. Plans are printed only
        // for the embedded engine.
        const bool embedded = db.engine() == Database::Engine::Embedded;
        std::unique_ptr<Bare> bare = Bare::on(db);
        clock.set(bench::dataNow(db));
        // Written as the user of every bill and OpLog row, by both the program path and the bare
        // path.
        ctx.operatorId = QStringLiteral("admin");
        ctx.settings.stockKeeping = true;

        // Kept to check that each board load returns every hand card.
        const qint64 cards = db.scalar(QStringLiteral("select count(*) from SPXX")).toLongLong();
        std::printf("tarvel_benchfrontdesk: %s (%s)\n  %lld bills, %lld lines, %lld hand cards (%lld consuming), "
                    "%d runs each; load %s\n\n",
                    qPrintable(db.path()), embedded ? "embedded, synchronous=FULL" : "PostgreSQL",
                    db.scalar(QStringLiteral("select count(*) from ConsumeMaster")).toLongLong(),
                    db.scalar(QStringLiteral("select count(*) from ConsumeDetail")).toLongLong(), cards,
                    db.scalar(QStringLiteral("select count(*) from SPXX where SP_State=1")).toLongLong(), runs,
                    qPrintable(bench::loadAverage()));

        // What the runs write is taken away at the end.
        const qint64 maxLog = db.scalar(QStringLiteral("select coalesce(max(ID),0) from OpLog")).toLongLong();
        // Snapshots of the attendants' gzcs and of every stock count, restored row by row in the
        // clean-up. OpLog rows above maxLog are deleted there too.
        const RowSet gzcs = db.query(QStringLiteral("select fwbh,gzcs from fwyxx"));
        const RowSet stock = db.query(QStringLiteral("select itemid,itemSL from ItemDepot"));
        QStringList freeCards;
        {
            // Cards in state 0 with no bill, in SP_No order. Each run of the open step takes the
            // next two from this list.
            Statement st = db.prepare(QStringLiteral("select SP_No from SPXX where SP_State=0 and KHConsumeSN='' "
                                                     "order by SP_No"));
            while (st.next())
                freeCards << st.value(0).toString();
        }
        // With --only board, the program stops after the two board measurements and needs no free
        // cards.
        const bool boardOnly = bench::option(args, QStringLiteral("only")) == QLatin1String("board");
        // Example: 200 runs need 1204 free cards. Only a full run checks this.
        const int needed = runs * 6 + 4;
        if (!boardOnly && freeCards.size() < needed) {
            std::fprintf(stderr, "need %d free hand cards, the data has %lld\n", needed,
                         static_cast<long long>(freeCards.size()));
            return 1;
        }
        // The first card in state 1 and its bill. They are used only for the "select a consuming
        // card" measurement.
        const QString consumingCard =
            db.scalar(QStringLiteral("select SP_No from SPXX where SP_State=1 order by SP_No")).toString();
        const QString consumingBill = db.scalar(QStringLiteral("select KHConsumeSN from SPXX where SP_No=:n"),
                                                {{QStringLiteral(":n"), consumingCard}})
                                          .toString();
        // Items: stocked goods and services with an attendant.
        QList<qint64> goods, services;
        // An item counts as goods first. Once five goods are held, a stock-tracked service can
        // still be taken as a service. The order step later expects five goods plus three lines
        // from services, and services[0] must exist.
        for (const auto &item : consumption::items(db)) {
            if (item.stockTracked && goods.size() < 5)
                goods << item.id;
            else if (item.service && services.size() < 3)
                services << item.id;
        }
        // Raises every stock by a million so that no order runs short; the snapshot taken earlier
        // puts the old counts back.
        db.exec(QStringLiteral("update ItemDepot set itemSL=itemSL+1000000"));
        // The first attendant by fwbh. It goes on every service line, and the bare order raises
        // its gzcs.
        const QString attendant = db.scalar(QStringLiteral("select fwbh from fwyxx order by fwbh")).toString();
        int nextCard = 0;
        QStringList createdBills;

        // Column headings for the rows that report() prints after each measurement.
        std::printf("%-34s %9s %9s %9s %9s %7s %7s\n", "milliseconds", "median", "p99", "floor", "floor99", "ratio",
                    "ratio99");

        // Board: load (rooms and all hand cards), then selecting a consuming card (its line grid).
        {
            std::vector<double> p, f;
            // runs + 1 rounds; round 0 is a warm-up and is left out of both lists.
            for (int i = 0; i < runs + 1; ++i) {
                const double t = timed([&] {
                    const auto r = handcards::rooms(db);
                    const auto c = handcards::load(db, {}, -1);
                    // A short board throws, ending the benchmark with exit code 1.
                    if (c.size() != cards)
                        throw DbError(QStringLiteral("board short"));
                });
                const double b = timed([&] {
                    bare->run(kBoardRooms);
                    bare->run(kBoardCards);
                });
                if (i > 0) {
                    p.push_back(t);
                    f.push_back(b);
                }
            }
            report("board load/refresh (all cards)", p, f);
            p.clear();
            f.clear();
            for (int i = 0; i < runs + 1; ++i) {
                const double t = timed([&] {
                    // The program's lookup of the card and its bill's line grid; the bare side
                    // runs the two matching statements.
                    const auto c = handcards::find(db, consumingCard);
                    const RowSet lines = handcards::boardLines(db, c->bill);
                });
                const double b = timed([&] {
                    bare->run(QStringLiteral("select SP_No,SP_Name,SPXX.R_No,R_Name,SP_State,SP_RCSL,SP_SYSJ,"
                                             "KHConsumeSN,SPXX.BZ,K_Room.R_No as roomKey from SPXX left join K_Room "
                                             "on SPXX.R_No=K_Room.R_No where SP_No=:no"),
                              {{QStringLiteral(":no"), consumingCard}});
                    bare->run(QStringLiteral("select ConsumeDetail.ID,ConItemName,Price,Unit,Num,Rebate,Cost,RealPay,"
                                             "ConsumeTime,XDFlg,PrintFlg,ItemFlag,ConsumeDetail.KHConsumeSN from "
                                             "ConsumeDetail inner join ConsumeMaster on "
                                             "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where "
                                             "ConsumeMaster.KHConsumeSN=:bill order by ConsumeDetail.ID"),
                              {{QStringLiteral(":bill"), consumingBill}});
                });
                if (i > 0) {
                    p.push_back(t);
                    f.push_back(b);
                }
            }
            report("board: select a consuming card", p, f);
        }

        if (boardOnly)
            return 0;
        // Bare versions of the write paths: the same statements in one transaction.
        const QString today = clock.now().date().toString(QStringLiteral("yyyyMMdd"));
        // One transaction, as the program's open is meant to be. It reads the card, finds the
        // day's highest bill number, inserts the bill, moves the card to state 2, logs, commits,
        // and records the number for the clean-up.
        const auto bareOpen = [&](const QString &card) {
            bare->run(embedded ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
            bare->run(QStringLiteral("select SP_No,SP_Name,SPXX.R_No,R_Name,SP_State from SPXX left join K_Room on "
                                     "SPXX.R_No=K_Room.R_No where SP_No=:no"),
                      {{QStringLiteral(":no"), card}});
            // Bill numbers are the date as yyyyMMdd followed by four digits. The range from today
            // to today + "9999Z" takes in every number of the day.
            const QString last = bare->run(QStringLiteral("select max(KHConsumeSN) from ConsumeMaster where "
                                                          "KHConsumeSN>=:lo and KHConsumeSN<:hi"),
                                           {{QStringLiteral(":lo"), today}, {QStringLiteral(":hi"), today + "9999Z"}})
                                     .toString();
            // Example: last 202612130041 gives mid(8, 4) = "0041", then 42, then 202612130042.
            // With no bill that day, last is empty, toInt gives 0 and the result ends in 0001.
            const QString sn = today + QStringLiteral("%1").arg(last.mid(8, 4).toInt() + 1, 4, 10, QLatin1Char('0'));
            bare->run(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,CardID,UserID,XFSPH,XFRH,ConsumeTime,JZBZ,"
                                     "JZDH,JZDHBZ) values(:sn,'',:user,:card,'A101',:now,0,:sn,0)"),
                      {{QStringLiteral(":sn"), sn},
                       {QStringLiteral(":user"), ctx.operatorId},
                       {QStringLiteral(":card"), card},
                       {QStringLiteral(":now"), clock.nowText()}});
            // Only takes a card that is not already in state 1, 2 or 3; it sets state 2 and ties
            // the card to the bill.
            bare->run(QStringLiteral("update SPXX set SP_RCSL=1,SP_State=2,SP_SYSJ=:now,BZ='',KHConsumeSN=:sn where "
                                     "SP_No=:card and SP_State not in (1,2,3)"),
                      {{QStringLiteral(":now"), clock.nowText()},
                       {QStringLiteral(":sn"), sn},
                       {QStringLiteral(":card"), card}});
            bare->run(QStringLiteral("insert into OpLog(UserID,PurviewID,Result,Description,OpTime) values(:u,1001,"
                                     "'成功',:d,:t)"),
                      {{QStringLiteral(":u"), ctx.operatorId},
                       {QStringLiteral(":d"), QStringLiteral("客户开单。手牌号[") + card + QStringLiteral("]")},
                       {QStringLiteral(":t"), clock.nowText()}});
            bare->run(QStringLiteral("commit"));
            createdBills << sn;
            return sn;
        };
        // Reads the item and its stock outside the transaction. Inside it, inserts a line at a
        // fixed price of 100 and moves the card from state 2 to 1.
        const auto bareAdd = [&](const QString &card, const QString &bill, qint64 item, const QString &att) {
            bare->run(QStringLiteral("select ConsumeItemID,Description,Unit,UnitPrice,ItemFL,ItemKCBZ,tcfs,tcjeb,FLLB "
                                     "from ConsumeItemInfo left join ItemFL on ConsumeItemInfo.ItemFL=ItemFL.FLH where "
                                     "ConsumeItemID=:id"),
                      {{QStringLiteral(":id"), item}});
            bare->run(QStringLiteral("select itemSL from ConsumeItemInfo left outer join ItemDepot on "
                                     "ConsumeItemInfo.ConsumeItemID=ItemDepot.itemid where ConsumeItemID=:id"),
                      {{QStringLiteral(":id"), item}});
            bare->run(embedded ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
            bare->run(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConsumeItemID,ConItemName,Price,Num,Cost,"
                                     "Rebate,RealPay,Unit,ItemFLBH,XFFWBH,itemtcb,tcje) values(:bill,:item,'x',100,1,"
                                     "100,100,100,'',:fl,:att,0,0)"),
                      {{QStringLiteral(":bill"), bill},
                       {QStringLiteral(":item"), item},
                       {QStringLiteral(":fl"), QString()},
                       {QStringLiteral(":att"), att}});
            // Matches only a card still in state 2 for this bill, so later lines on the same bill
            // leave the card untouched.
            bare->run(QStringLiteral("update SPXX set SP_State=1 where SP_No=:no and KHConsumeSN=:bill and SP_State in "
                                     "(2)"),
                      {{QStringLiteral(":no"), card}, {QStringLiteral(":bill"), bill}});
            bare->run(QStringLiteral("commit"));
        };
        // Counts the lines, sums the unordered stocked quantities, reads the unordered lines,
        // raises the attendant's gzcs by 3 and takes 1 off each chosen item's stock. It then marks
        // the lines ordered and printed, logs and commits. The last read, of the lines, runs after
        // the commit.
        const auto bareOrder = [&](const QString &bill) {
            bare->run(embedded ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
            bare->run(QStringLiteral("select count(*) from ConsumeDetail where KHConsumeSN=:bill"),
                      {{QStringLiteral(":bill"), bill}});
            bare->run(
                QStringLiteral(
                    "select itemMC,itemSL,SL from (select ConsumeDetail.ConsumeItemID as conitemid,sum(Num) as SL "
                    "from ConsumeDetail inner join ConsumeItemInfo on "
                    "ConsumeDetail.ConsumeItemID=ConsumeItemInfo.ConsumeItemID where XDFlg<>1 and ItemKCBZ=1 and "
                    "KHConsumeSN=:bill group by ConsumeDetail.ConsumeItemID) xfsl inner join ItemDepot on "
                    "xfsl.conitemid=ItemDepot.itemid order by xfsl.conitemid"),
                {{QStringLiteral(":bill"), bill}});
            bare->run(QStringLiteral("select XFFWBH,ConsumeItemID,Num from ConsumeDetail where KHConsumeSN=:bill and "
                                     "XDFlg=0 order by ID"),
                      {{QStringLiteral(":bill"), bill}});
            // The case keeps gzcs from going below 0 for a negative :d.
            bare->run(QStringLiteral("update fwyxx set gzcs=case when gzcs+:d<0 then 0 else gzcs+:d end where fwbh=:f"),
                      {{QStringLiteral(":d"), 3}, {QStringLiteral(":f"), attendant}});
            // The exists clause leaves stock untouched for items whose ConsumeItemInfo row has
            // ItemKCBZ other than 1.
            for (qint64 item : goods)
                bare->run(QStringLiteral("update ItemDepot set itemSL=itemSL-:n where itemid=:id and exists (select 1 "
                                         "from ConsumeItemInfo where ItemKCBZ=1 and ConsumeItemID=:id)"),
                          {{QStringLiteral(":n"), 1}, {QStringLiteral(":id"), item}});
            for (qint64 item : services)
                bare->run(QStringLiteral("update ItemDepot set itemSL=itemSL-:n where itemid=:id and exists (select 1 "
                                         "from ConsumeItemInfo where ItemKCBZ=1 and ConsumeItemID=:id)"),
                          {{QStringLiteral(":n"), 1}, {QStringLiteral(":id"), item}});
            bare->run(QStringLiteral("update ConsumeDetail set XDFlg=1,PrintFlg=1 where KHConsumeSN=:bill and XDFlg=0"),
                      {{QStringLiteral(":bill"), bill}});
            bare->run(QStringLiteral("insert into OpLog(UserID,PurviewID,Result,Description,OpTime) values(:u,1002,"
                                     "'成功',:d,:t)"),
                      {{QStringLiteral(":u"), ctx.operatorId},
                       {QStringLiteral(":d"), QStringLiteral("消费下单。账单号[") + bill + QStringLiteral("]")},
                       {QStringLiteral(":t"), clock.nowText()}});
            bare->run(QStringLiteral("commit"));
            bare->run(QStringLiteral("select ConItemName,Rebate,ItemFlag,Price,Num,RealPay from ConsumeDetail where "
                                     "KHConsumeSN=:bill order by ID"),
                      {{QStringLiteral(":bill"), bill}});
        };

        // The card and bill of one opened bill, so each later step works on the bill opened in the
        // same round.
        struct Opened {
            QString card, bill;
        };
        std::vector<Opened> programBills, bareBills;
        {
            std::vector<double> p, f;
            for (int i = 0; i < runs + 1; ++i) {
                // Two cards per round: one for the program's open and one for the bare open.
                const QString card = freeCards[nextCard++];
                Outcome o;
                const double t = timed([&] { o = billing::openBill(ctx, {card, 1, {}, handcards::Free}); });
                if (!o.ok)
                    throw DbError(QStringLiteral("open refused: ") + o.message);
                // Recorded before the round's timing is kept, so the warm-up bill is also removed
                // at the end.
                createdBills << o.value;
                programBills.push_back({card, o.value});
                const QString bcard = freeCards[nextCard++];
                QString sn;
                const double b = timed([&] { sn = bareOpen(bcard); });
                bareBills.push_back({bcard, sn});
                if (i > 0) {
                    p.push_back(t);
                    f.push_back(b);
                }
            }
            report("open a bill", p, f);
        }
        // Built outside any timing: consumption::open gives the header that addLine and placeOrder
        // take for each program bill.
        std::vector<consumption::Header> headers;
        for (const auto &o : programBills) {
            const auto opened = consumption::open(ctx, o.card);
            headers.push_back(opened.header);
        }
        {
            std::vector<double> p, f;
            for (int i = 0; i < runs + 1; ++i) {
                // Round i uses the bill opened in round i; the open step made exactly runs + 1 of
                // them.
                const auto &h = headers[static_cast<size_t>(i)];
                Outcome o;
                const double t = timed([&] { o = consumption::addLine(ctx, h, services[0], attendant); });
                if (!o.ok)
                    throw DbError(QStringLiteral("add refused: ") + o.message);
                const auto &bb = bareBills[static_cast<size_t>(i)];
                const double b = timed([&] { bareAdd(bb.card, bb.bill, services[0], attendant); });
                if (i > 0) {
                    p.push_back(t);
                    f.push_back(b);
                }
            }
            // Each bill is still empty here, so this times the first line of a bill.
            report("add a line (first of the bill)", p, f);
        }
        {
            std::vector<double> p, f;
            for (int i = 0; i < runs + 1; ++i) {
                const auto &h = headers[static_cast<size_t>(i)];
                const auto &bb = bareBills[static_cast<size_t>(i)];
                // 8 lines: the service already added, two more services and five goods.
                for (int k = 1; k < 3; ++k) {
                    // With k = 1 and 2 the modulo picks services[1] and services[2]. With only two
                    // services, k = 2 wraps to services[0].
                    consumption::addLine(ctx, h, services[k % services.size()], attendant);
                    bareAdd(bb.card, bb.bill, services[k % services.size()], attendant);
                }
                for (qint64 g : goods) {
                    consumption::addLine(ctx, h, g, {});
                    bareAdd(bb.card, bb.bill, g, {});
                }
                consumption::Order o;
                const double t = timed([&] { o = consumption::placeOrder(ctx, h); });
                // One service from the add step, two more services and five goods make eight
                // lines. With fewer than five goods the count differs and the run throws.
                if (!o.outcome.ok || o.ticket.lines.size() != 8)
                    throw DbError(QStringLiteral("order refused: ") + o.outcome.message);
                const double b = timed([&] { bareOrder(bb.bill); });
                if (i > 0) {
                    p.push_back(t);
                    f.push_back(b);
                }
            }
            report("order of 8 lines", p, f);
        }

        // Everything the runs wrote goes again.
        {
            // One transaction removes the lines and bills in createdBills, frees their cards and
            // deletes the OpLog rows past maxLog. It then writes back gzcs and stock from the
            // snapshots.
            Transaction tx(db);
            for (const QString &sn : createdBills) {
                db.exec(QStringLiteral("delete from ConsumeDetail where KHConsumeSN=:s"), {{QStringLiteral(":s"), sn}});
                db.exec(QStringLiteral("delete from ConsumeMaster where KHConsumeSN=:s"), {{QStringLiteral(":s"), sn}});
                // Cards are reset through their bill number, which covers both the program's and
                // the bare bills.
                db.exec(QStringLiteral("update SPXX set SP_State=0,SP_RCSL=0,SP_SYSJ=null,BZ='',KHConsumeSN='' where "
                                       "KHConsumeSN=:s"),
                        {{QStringLiteral(":s"), sn}});
            }
            db.exec(QStringLiteral("delete from OpLog where ID>:id"), {{QStringLiteral(":id"), maxLog}});
            for (int i = 0; i < gzcs.size(); ++i)
                db.exec(QStringLiteral("update fwyxx set gzcs=:g where fwbh=:f"),
                        {{QStringLiteral(":g"), gzcs.rows[i][1]}, {QStringLiteral(":f"), gzcs.rows[i][0]}});
            for (int i = 0; i < stock.size(); ++i)
                db.exec(QStringLiteral("update ItemDepot set itemSL=:s where itemid=:i"),
                        {{QStringLiteral(":s"), stock.rows[i][1]}, {QStringLiteral(":i"), stock.rows[i][0]}});
            tx.commit();
        }

        // The plans use literal values in place of parameters and are printed only for the
        // embedded engine.
        if (embedded) {
            std::printf("\nplans:\n");
            for (const QString &sql :
                 {kBoardRooms, kBoardCards,
                  QStringLiteral("select ConsumeDetail.ID from ConsumeDetail inner join ConsumeMaster on "
                                 "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where "
                                 "ConsumeMaster.KHConsumeSN='x' order by ConsumeDetail.ID"),
                  QStringLiteral("select max(KHConsumeSN) from ConsumeMaster where KHConsumeSN>='20261213' and "
                                 "KHConsumeSN<'202612139999Z'"),
                  QStringLiteral(
                      "select itemMC,itemSL,SL from (select ConsumeDetail.ConsumeItemID as conitemid,sum(Num) "
                      "as SL from ConsumeDetail inner join ConsumeItemInfo on "
                      "ConsumeDetail.ConsumeItemID=ConsumeItemInfo.ConsumeItemID where XDFlg<>1 and "
                      "ItemKCBZ=1 and KHConsumeSN='x' group by ConsumeDetail.ConsumeItemID) xfsl inner join "
                      "ItemDepot on xfsl.conitemid=ItemDepot.itemid order by xfsl.conitemid"),
                  QStringLiteral("select XFFWBH,ConsumeItemID,Num from ConsumeDetail where KHConsumeSN='x' and XDFlg=0 "
                                 "order by ID"),
                  QStringLiteral("update ConsumeDetail set XDFlg=1,PrintFlg=1 where KHConsumeSN='x' and XDFlg=0"),
                  QStringLiteral("update fwyxx set gzcs=gzcs+1 where fwbh='x'"),
                  QStringLiteral(
                      "update SPXX set SP_State=1 where SP_No='x' and KHConsumeSN='y' and SP_State in (2)")}) {
                // Each statement is cut to 140 characters, followed by its plan lines from
                // bench::queryPlan, indented.
                std::printf("  %s\n", qPrintable(sql.left(140)));
                for (const QString &line : bench::queryPlan(db, sql))
                    std::printf("      %s\n", qPrintable(line));
            }
        }
        std::printf("\nload at the end %s\n", qPrintable(bench::loadAverage()));
        return 0;
    } catch (const DbError &e) {
        // A DbError anywhere, including the check for a short board or a refused open, add or
        // order, ends with its text and exit code 1.
        std::fprintf(stderr, "tarvel_benchfrontdesk: %s\n", qPrintable(e.text()));
        return 1;
    }
}
