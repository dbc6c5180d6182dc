// Front-desk benchmark: the board's load and refresh, opening a bill, adding a line and placing an
// order of 8 lines, each timed through the program's own core code and, next to it, the same
// statements run bare on the engine's C API (the floor).
//
//   tarvel_benchfrontdesk --home DIR [--runs 200]
//
// Writes real bills (each commit synced as the program does) on free hand cards of the data's last
// day, and takes them all away again at the end.

#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "app/dbbackend.h"
#include "frontdesk/billing.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using BareParams = std::vector<std::pair<QString, QVariant>>;

// The engine without the program's layer: each statement prepared, bound, stepped through and
// freed, as the program's one-shot statements are.
class Bare {
public:
    virtual ~Bare() = default;
    // Runs the statement and reads every column of every row; returns the first column of the
    // first row.
    virtual QVariant run(const QString &sql, const BareParams &params = {}) = 0;
};

class BareSqlite : public Bare {
public:
    explicit BareSqlite(Database &db) : m_db(static_cast<sqlite3 *>(db.backend().nativeHandle())) {}
    QVariant run(const QString &sql, const BareParams &params) override {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &st, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        std::vector<QByteArray> keep;
        for (const auto &[name, value] : params) {
            const int i = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
            if (i == 0)
                continue;
            if (value.typeId() == QMetaType::QString) {
                keep.push_back(value.toString().toUtf8());
                sqlite3_bind_text(st, i, keep.back().constData(), static_cast<int>(keep.back().size()), SQLITE_STATIC);
            } else {
                sqlite3_bind_int64(st, i, value.toLongLong());
            }
        }
        QVariant first;
        int rc;
        bool firstRow = true;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                const unsigned char *t = sqlite3_column_text(st, c);
                if (firstRow && c == 0 && t)
                    first = QString::fromUtf8(reinterpret_cast<const char *>(t));
            }
            firstRow = false;
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return first;
    }

private:
    sqlite3 *m_db;
};

class BarePg : public Bare {
public:
    explicit BarePg(Database &db) : m_conn(static_cast<PGconn *>(db.backend().nativeHandle())) {}
    QVariant run(const QString &sql, const BareParams &params) override {
        // :name to $n, in the order of first appearance.
        QString text = sql;
        std::vector<QByteArray> values;
        static const QRegularExpression name(QStringLiteral(":[A-Za-z_][A-Za-z0-9_]*"));
        QStringList names;
        QString out;
        qsizetype last = 0;
        auto it = name.globalMatch(sql);
        while (it.hasNext()) {
            const auto m = it.next();
            out += sql.mid(last, m.capturedStart() - last);
            qsizetype idx = names.indexOf(m.captured());
            if (idx < 0) {
                names << m.captured();
                idx = names.size() - 1;
                QVariant v;
                for (const auto &[n, val] : params)
                    if (n == m.captured())
                        v = val;
                values.push_back(v.toString().toUtf8());
            }
            out += QStringLiteral("$%1").arg(idx + 1);
            last = m.capturedEnd();
        }
        out += sql.mid(last);
        std::vector<const char *> ptrs;
        for (const auto &v : values)
            ptrs.push_back(v.constData());
        PGresult *r = PQexecParams(m_conn, out.toUtf8().constData(), static_cast<int>(ptrs.size()), nullptr,
                                   ptrs.data(), nullptr, nullptr, 0);
        const auto status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const QString msg = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            throw DbError(msg);
        }
        QVariant first;
        const int rows = PQntuples(r), cols = PQnfields(r);
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < cols; ++c) {
                const char *v = PQgetvalue(r, i, c);
                if (i == 0 && c == 0)
                    first = QString::fromUtf8(v);
            }
        PQclear(r);
        return first;
    }

private:
    PGconn *m_conn;
};

struct Stats {
    double median = 0, p99 = 0;
};
Stats stats(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    Stats s;
    s.median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    s.p99 = ms[std::min(n - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1)];
    return s;
}

double timed(const std::function<void()> &fn) {
    QElapsedTimer t;
    t.start();
    fn();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void report(const char *what, const std::vector<double> &program, const std::vector<double> &floor) {
    const Stats p = stats(program), f = stats(floor);
    std::printf("%-34s %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f\n", what, p.median, p.p99, f.median, f.p99,
                f.median > 0 ? p.median / f.median : 0.0, f.p99 > 0 ? p.p99 / f.p99 : 0.0);
}

const QString kBoardRooms = QStringLiteral("select R_No,R_Name from K_Room order by R_No");
const QString kBoardCards = QStringLiteral("select SP_No,R_No,SP_State from SPXX where 1=1 order by R_No,SP_No");

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString homeArg = bench::option(args, QStringLiteral("home"));
    if (homeArg.isEmpty()) {
        std::fprintf(stderr, "usage: tarvel_benchfrontdesk --home DIR [--runs 200]\n");
        return 2;
    }
    const QString home = QDir(homeArg).absolutePath();
    const int runs = std::max(10, bench::option(args, QStringLiteral("runs"), QStringLiteral("200")).toInt());
    try {
        const auto server = datamodule::serverSettings(home);
        FixedClock clock(QDateTime::currentDateTime());
        bench::SilentPrompts prompts;
        AppContext ctx(home, clock, prompts);
        ctx.db = server ? Database::connect(*server, datamodule::databasePassword(home))
                        : Database::open(bench::databaseFile(home), datamodule::databasePassword(home));
        Database &db = *ctx.db;
        const bool embedded = db.engine() == Database::Engine::Embedded;
        std::unique_ptr<Bare> bare;
        if (embedded)
            bare = std::make_unique<BareSqlite>(db);
        else
            bare = std::make_unique<BarePg>(db);
        clock.set(bench::dataNow(db));
        ctx.operatorId = QStringLiteral("admin");
        ctx.settings.stockKeeping = true;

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
        const RowSet gzcs = db.query(QStringLiteral("select fwbh,gzcs from fwyxx"));
        const RowSet stock = db.query(QStringLiteral("select itemid,itemSL from ItemDepot"));
        QStringList freeCards;
        {
            Statement st = db.prepare(QStringLiteral("select SP_No from SPXX where SP_State=0 and KHConsumeSN='' "
                                                     "order by SP_No"));
            while (st.next())
                freeCards << st.value(0).toString();
        }
        const int needed = runs * 6 + 4;
        if (freeCards.size() < needed) {
            std::fprintf(stderr, "need %d free hand cards, the data has %lld\n", needed,
                         static_cast<long long>(freeCards.size()));
            return 1;
        }
        const QString consumingCard =
            db.scalar(QStringLiteral("select SP_No from SPXX where SP_State=1 order by SP_No")).toString();
        const QString consumingBill =
            db.scalar(QStringLiteral("select KHConsumeSN from SPXX where SP_No=:n"), {{QStringLiteral(":n"), consumingCard}})
                .toString();
        // Items: stocked goods and services with an attendant.
        QList<qint64> goods, services;
        for (const auto &item : consumption::items(db)) {
            if (item.stockTracked && goods.size() < 5)
                goods << item.id;
            else if (item.service && services.size() < 3)
                services << item.id;
        }
        db.exec(QStringLiteral("update ItemDepot set itemSL=itemSL+1000000"));
        const QString attendant = db.scalar(QStringLiteral("select fwbh from fwyxx order by fwbh")).toString();
        int nextCard = 0;
        QStringList createdBills;

        std::printf("%-34s %9s %9s %9s %9s %7s %7s\n", "milliseconds", "median", "p99", "floor", "floor99", "ratio",
                    "ratio99");

        // Board: load (rooms and all hand cards), then selecting a consuming card (its line grid).
        {
            std::vector<double> p, f;
            for (int i = 0; i < runs + 1; ++i) {
                const double t = timed([&] {
                    const auto r = handcards::rooms(db);
                    const auto c = handcards::load(db, {}, -1);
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

        // Bare versions of the write paths: the same statements in one transaction.
        const QString today = clock.now().date().toString(QStringLiteral("yyyyMMdd"));
        const auto bareOpen = [&](const QString &card) {
            bare->run(embedded ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
            bare->run(QStringLiteral("select SP_No,SP_Name,SPXX.R_No,R_Name,SP_State from SPXX left join K_Room on "
                                     "SPXX.R_No=K_Room.R_No where SP_No=:no"),
                      {{QStringLiteral(":no"), card}});
            const QString last = bare->run(QStringLiteral("select max(KHConsumeSN) from ConsumeMaster where "
                                                          "KHConsumeSN>=:lo and KHConsumeSN<:hi"),
                                           {{QStringLiteral(":lo"), today}, {QStringLiteral(":hi"), today + "9999Z"}})
                                     .toString();
            const QString sn = today + QStringLiteral("%1").arg(last.mid(8, 4).toInt() + 1, 4, 10, QLatin1Char('0'));
            bare->run(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,CardID,UserID,XFSPH,XFRH,ConsumeTime,JZBZ,"
                                     "JZDH,JZDHBZ) values(:sn,'',:user,:card,'A101',:now,0,:sn,0)"),
                      {{QStringLiteral(":sn"), sn},
                       {QStringLiteral(":user"), ctx.operatorId},
                       {QStringLiteral(":card"), card},
                       {QStringLiteral(":now"), clock.nowText()}});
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
            bare->run(QStringLiteral("update SPXX set SP_State=1 where SP_No=:no and KHConsumeSN=:bill and SP_State in "
                                     "(2)"),
                      {{QStringLiteral(":no"), card}, {QStringLiteral(":bill"), bill}});
            bare->run(QStringLiteral("commit"));
        };
        const auto bareOrder = [&](const QString &bill) {
            bare->run(embedded ? QStringLiteral("begin immediate") : QStringLiteral("begin"));
            bare->run(QStringLiteral("select count(*) from ConsumeDetail where KHConsumeSN=:bill"),
                      {{QStringLiteral(":bill"), bill}});
            bare->run(QStringLiteral(
                          "select itemMC,itemSL,SL from (select ConsumeDetail.ConsumeItemID as conitemid,sum(Num) as SL "
                          "from ConsumeDetail inner join ConsumeItemInfo on "
                          "ConsumeDetail.ConsumeItemID=ConsumeItemInfo.ConsumeItemID where XDFlg<>1 and ItemKCBZ=1 and "
                          "KHConsumeSN=:bill group by ConsumeDetail.ConsumeItemID) xfsl inner join ItemDepot on "
                          "xfsl.conitemid=ItemDepot.itemid order by xfsl.conitemid"),
                      {{QStringLiteral(":bill"), bill}});
            bare->run(QStringLiteral("select XFFWBH,ConsumeItemID,Num from ConsumeDetail where KHConsumeSN=:bill and "
                                     "XDFlg=0 order by ID"),
                      {{QStringLiteral(":bill"), bill}});
            bare->run(QStringLiteral("update fwyxx set gzcs=case when gzcs+:d<0 then 0 else gzcs+:d end where fwbh=:f"),
                      {{QStringLiteral(":d"), 3}, {QStringLiteral(":f"), attendant}});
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

        struct Opened {
            QString card, bill;
        };
        std::vector<Opened> programBills, bareBills;
        {
            std::vector<double> p, f;
            for (int i = 0; i < runs + 1; ++i) {
                const QString card = freeCards[nextCard++];
                Outcome o;
                const double t = timed([&] { o = billing::openBill(ctx, {card, 1, {}, handcards::Free}); });
                if (!o.ok)
                    throw DbError(QStringLiteral("open refused: ") + o.message);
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
        std::vector<consumption::Header> headers;
        for (const auto &o : programBills) {
            const auto opened = consumption::open(ctx, o.card);
            headers.push_back(opened.header);
        }
        {
            std::vector<double> p, f;
            for (int i = 0; i < runs + 1; ++i) {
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
            report("add a line (first of the bill)", p, f);
        }
        {
            std::vector<double> p, f;
            for (int i = 0; i < runs + 1; ++i) {
                const auto &h = headers[static_cast<size_t>(i)];
                const auto &bb = bareBills[static_cast<size_t>(i)];
                // 8 lines: the service already added, two more services and five goods.
                for (int k = 1; k < 3; ++k) {
                    consumption::addLine(ctx, h, services[k % services.size()], attendant);
                    bareAdd(bb.card, bb.bill, services[k % services.size()], attendant);
                }
                for (qint64 g : goods) {
                    consumption::addLine(ctx, h, g, {});
                    bareAdd(bb.card, bb.bill, g, {});
                }
                consumption::Order o;
                const double t = timed([&] { o = consumption::placeOrder(ctx, h); });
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
            Transaction tx(db);
            for (const QString &sn : createdBills) {
                db.exec(QStringLiteral("delete from ConsumeDetail where KHConsumeSN=:s"), {{QStringLiteral(":s"), sn}});
                db.exec(QStringLiteral("delete from ConsumeMaster where KHConsumeSN=:s"), {{QStringLiteral(":s"), sn}});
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

        if (embedded) {
            std::printf("\nplans:\n");
            for (const QString &sql :
                 {kBoardRooms, kBoardCards,
                  QStringLiteral("select ConsumeDetail.ID from ConsumeDetail inner join ConsumeMaster on "
                                 "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where "
                                 "ConsumeMaster.KHConsumeSN='x' order by ConsumeDetail.ID"),
                  QStringLiteral("select max(KHConsumeSN) from ConsumeMaster where KHConsumeSN>='20261213' and "
                                 "KHConsumeSN<'202612139999Z'"),
                  QStringLiteral("select itemMC,itemSL,SL from (select ConsumeDetail.ConsumeItemID as conitemid,sum(Num) "
                                 "as SL from ConsumeDetail inner join ConsumeItemInfo on "
                                 "ConsumeDetail.ConsumeItemID=ConsumeItemInfo.ConsumeItemID where XDFlg<>1 and "
                                 "ItemKCBZ=1 and KHConsumeSN='x' group by ConsumeDetail.ConsumeItemID) xfsl inner join "
                                 "ItemDepot on xfsl.conitemid=ItemDepot.itemid order by xfsl.conitemid"),
                  QStringLiteral("select XFFWBH,ConsumeItemID,Num from ConsumeDetail where KHConsumeSN='x' and XDFlg=0 "
                                 "order by ID"),
                  QStringLiteral("update ConsumeDetail set XDFlg=1,PrintFlg=1 where KHConsumeSN='x' and XDFlg=0"),
                  QStringLiteral("update fwyxx set gzcs=gzcs+1 where fwbh='x'"),
                  QStringLiteral("update SPXX set SP_State=1 where SP_No='x' and KHConsumeSN='y' and SP_State in (2)")}) {
                std::printf("  %s\n", qPrintable(sql.left(140)));
                for (const QString &line : bench::queryPlan(db, sql))
                    std::printf("      %s\n", qPrintable(line));
            }
        }
        std::printf("\nload at the end %s\n", qPrintable(bench::loadAverage()));
        return 0;
    } catch (const DbError &e) {
        std::fprintf(stderr, "tarvel_benchfrontdesk: %s\n", qPrintable(e.text()));
        return 1;
    }
}
