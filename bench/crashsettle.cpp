// tarvel_crashsettle: the settlement under SIGKILL. A driver over the program's own front-desk
// code that opens bills, enters lines as a cashier does (adds, changes quantities, gifts, deletes,
// changes attendants, places, returns; now and then leaves a window open over a whole round, or
// closes it without placing), merges some bills into groups and splits some again, settles the
// groups (member card with cash or voucher, cash alone, credit, free, cancelled), pays credit
// accounts, reverses settled bills and exchanges card points for gifts (and takes units back) in
// a loop, and a checker that reads the file after the process was killed at a random moment.
//
//   tarvel_crashsettle prepare --home DIR   discards lines never placed, settles what is open,
//                                           then records the baseline
//   tarvel_crashsettle run --home DIR [--seed N] [--count N]
//                                           opens a window on every bill that holds lines never
//                                           placed (the last kill's), prints "discarded N kept M"
//                                           (a FAULT line when any is kept), settles what is
//                                           open, prints "ready", then "settled BILL", "paid
//                                           BILL" (a credit account) or "reversed BILL" after
//                                           each commit
//   tarvel_crashsettle check --home DIR --settled FILE
//                                           exit 0 when every invariant holds, 1 with the faults;
//                                           prints "unplaced N" (lines the kill left unplaced)
//
// Invariants (each against the baseline taken by prepare): the file's integrity check is ok;
// every bill printed as settled is wholly settled (its group's bills all flagged, its hand cards
// free, one card movement, two once its credit account is paid); every account printed as paid is
// paid with its bill; every bill printed as reversed has its whole group reversed and one reversal
// movement; no group anywhere is half-settled or half-reversed, no account half-paid, and no
// settled bill still holds a hand card; for every card, balance plus what its unreversed paid
// bills took from it is unchanged, and so are its points less those bills' points plus the points
// it spent on gifts, and its spending less those bills' card payments.
// Exact, whatever the baseline: no settled bill holds a line that was never placed; every line not
// placed lost its writer with the killed program; and every attendant's busy count (fwyxx.gzcs) is
// the sum of Num of the placed lines (XDFlg 1) that name him on bills still open (JZBZ 0). Placing
// adds each line's Num, a return adds its return line's negative Num, a settlement takes its
// group's placed sum off as its bills leave JZBZ 0, and a bill put on account is released then.

#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "frontdesk/billing.h"
#include "frontdesk/checkout.h"
#include "frontdesk/consumption.h"
#include "frontdesk/draftlease.h"
#include "frontdesk/handcards.h"
#include "frontdesk/merge.h"
#include "frontdesk/pointsexchange.h"
#include "frontdesk/reversal.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

const Confirm yes = [](const QString &) { return true; };

QRandomGenerator &randomSource() {
    static QRandomGenerator r(QRandomGenerator::global()->generate());
    return r;
}

struct Env {
    // Bill numbers are the day and a number of four digits: each run settles on days of its own
    // (its seed's day after the data's last one), ten minutes apart, so no day runs out of numbers.
    FixedClock clock{QDateTime::currentDateTime()};
    bench::SilentPrompts prompts;
    std::unique_ptr<AppContext> ctx;
};

std::unique_ptr<Env> connect(const QString &home) {
    auto env = std::make_unique<Env>();
    env->ctx = std::make_unique<AppContext>(home, env->clock, env->prompts);
    env->ctx->db = bench::openHome(home);
    datamodule::ensureNoCardMember(*env->ctx->db);
    env->ctx->operatorId = QStringLiteral("admin");
    env->ctx->settings.stockKeeping = false;
    return env;
}

// ---- the invariants ----

// Counts that must stay as the baseline had them (the generated history may hold its own oddities).
const std::pair<const char *, const char *> kAnomalies[] = {
    {"settled bill still on a hand card",
     "select count(*) from SPXX inner join ConsumeMaster on SPXX.KHConsumeSN=ConsumeMaster.KHConsumeSN where "
     "ConsumeMaster.JZBZ<>0"},
    {"open bill in a settled group",
     "select count(*) from ConsumeMaster b inner join ConsumeMaster m on b.JZDH=m.KHConsumeSN where b.JZDH<>"
     "b.KHConsumeSN and m.JZBZ in (1,2,3,4) and b.JZBZ=0"},
    {"bill settled with an open main bill",
     "select count(*) from ConsumeMaster b inner join ConsumeMaster m on b.JZDH=m.KHConsumeSN where b.JZDH<>"
     "b.KHConsumeSN and m.JZBZ=0 and b.JZBZ<>0"},
    {"settled main bill without its card movement",
     "select count(*) from ConsumeMaster m where m.JZBZ in (1,2,3,4) and not exists (select 1 from CardBill c where "
     "c.KHConsumeSN=m.KHConsumeSN)"},
    {"credit without its account",
     "select count(*) from ConsumeMaster m where m.JZBZ=2 and not exists (select 1 from KHGZXX k where "
     "k.KHXFSN=m.KHConsumeSN)"},
    {"paid account whose bill is still on credit",
     "select count(*) from KHGZXX k inner join ConsumeMaster m on m.KHConsumeSN=k.KHXFSN where k.KHFKBZ=1 and "
     "m.JZBZ=2"},
    {"unpaid account whose bill is settled",
     "select count(*) from KHGZXX k inner join ConsumeMaster m on m.KHConsumeSN=k.KHXFSN where k.KHFKBZ=0 and "
     "m.JZBZ<>2"},
    {"group half-reversed",
     "select count(*) from ConsumeMaster b inner join ConsumeMaster m on b.JZDH=m.KHConsumeSN where b.JZDH<>"
     "b.KHConsumeSN and m.JZBZ in (1,2,3,4) and b.IsCanceled<>m.IsCanceled"},
    {"reversed bill without its reversal movement",
     "select count(*) from ConsumeMaster m where m.IsCanceled=1 and m.JZBZ=1 and not exists (select 1 from "
     "CardBill c where c.KHConsumeSN=m.KHConsumeSN and c.OpType='冲账')"},
    {"card with negative points", "select count(*) from CardInfo where CurrentScore<0"},
    {"exchange with no unit left", "select count(*) from JF_THSP where ThItemSL<1"},
};

// Per card: balance + card payments of its unreversed paid bills; points - those bills' points +
// points spent on gifts; spending - those bills' card payments.
QMap<QString, QString> cardLedger(Database &db) {
    QMap<QString, QString> out;
    Statement st = db.prepare(QStringLiteral(
        "select CardInfo.CardID,Balance+coalesce(paid.amount,0),"
        "CurrentScore-coalesce(paid.points,0)+coalesce(gifts.points,0),TotalExpenditure-coalesce(paid.amount,0) "
        "from CardInfo left join (select CardID,sum(HYKJE) as amount,sum(CurrJF) as points from ConsumeMaster "
        "where JZBZ=1 and IsCanceled=0 and CardID<>'' group by CardID) paid on paid.CardID=CardInfo.CardID "
        "left join (select CardID,sum(jf_num) as points from JF_THSP group by CardID) gifts on "
        "gifts.CardID=CardInfo.CardID order by CardInfo.CardID"));
    while (st.next())
        out.insert(st.value(0).toString(), st.value(1).toString() + QLatin1Char('/') + st.value(2).toString() +
                                               QLatin1Char('/') + st.value(3).toString());
    return out;
}

// Every attendant whose busy count is not the quantity of the placed lines of open bills that
// name him.
QStringList attendantFaults(Database &db) {
    QStringList faults;
    Statement st = db.prepare(QStringLiteral(
        "select fwbh,gzcs,coalesce(busy.n,0) from fwyxx left join (select XFFWBH,sum(Num) as n from ConsumeDetail "
        "inner join ConsumeMaster on ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where XDFlg=1 and JZBZ=0 "
        "group by XFFWBH) busy on busy.XFFWBH=fwyxx.fwbh order by fwbh"));
    while (st.next())
        if (st.value(1).toLongLong() != st.value(2).toLongLong())
            faults << QStringLiteral("attendant %1 busy %2, placed on open bills %3")
                          .arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString());
    return faults;
}

// Lines never placed: none on a settled bill, and none whose window is still held by a running
// program (the one that wrote them was killed). Counts the lines the kill left.
QStringList unplacedFaults(Database &db, qint64 &unplaced) {
    QStringList faults;
    const qint64 onSettled =
        db.scalar(QStringLiteral("select count(*) from ConsumeDetail inner join ConsumeMaster on "
                                 "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where ConsumeMaster.JZBZ<>0 "
                                 "and ConsumeDetail.XDFlg=0"))
            .toLongLong();
    if (onSettled != 0)
        faults << QStringLiteral("%1 unplaced lines on settled bills").arg(onSettled);
    const RowSet drafts = db.query(
        QStringLiteral("select XDDraft,count(*) from ConsumeDetail where XDFlg=0 group by XDDraft order by XDDraft"));
    unplaced = 0;
    for (const auto &row : drafts.rows) {
        unplaced += row.at(1).toLongLong();
        if (DraftLease::held(db, row.at(0).toLongLong()))
            faults << QStringLiteral("draft %1 still held after the kill").arg(row.at(0).toString());
    }
    return faults;
}

QString baselineFile(const QString &home) {
    return QDir(home).filePath(QStringLiteral("crash-baseline.txt"));
}

QStringList baselineLines(Database &db) {
    QStringList lines;
    for (const auto &[name, sql] : kAnomalies)
        lines << QStringLiteral("anomaly\t%1\t%2")
                     .arg(QString::fromUtf8(name), db.scalar(QString::fromUtf8(sql)).toString());
    const auto cards = cardLedger(db);
    for (auto it = cards.cbegin(); it != cards.cend(); ++it)
        lines << QStringLiteral("card\t%1\t%2").arg(it.key(), it.value());
    return lines;
}

// ---- the driver ----

struct Kit {
    QList<qint64> services, goods;
    QStringList attendants;
};

Kit kitOf(Database &db) {
    Kit k;
    for (const auto &item : consumption::items(db)) {
        if (item.service && k.services.size() < 6)
            k.services << item.id;
        else if (!item.service && !item.stockTracked && k.goods.size() < 6)
            k.goods << item.id;
    }
    Statement st = db.prepare(QStringLiteral("select fwbh from fwyxx order by fwbh"));
    while (st.next() && k.attendants.size() < 12)
        k.attendants << st.value(0).toString();
    return k;
}

QStringList freeCards(Database &db, int n) {
    QStringList out;
    Statement st =
        db.prepare(QStringLiteral("select SP_No from SPXX where SP_State=0 and KHConsumeSN='' order by SP_No"));
    while (st.next())
        out << st.value(0).toString();
    QStringList pick;
    while (pick.size() < n && !out.isEmpty())
        pick << out.takeAt(randomSource().bounded(out.size()));
    return pick;
}

// This window's lines not yet placed: ID and attendant.
RowSet ownUnplaced(Database &db, const consumption::Header &h) {
    return db.query(QStringLiteral("select ID,XFFWBH from ConsumeDetail where KHConsumeSN=:bill and XDFlg=0 and "
                                   "XDDraft=:d order by ID"),
                    {{QStringLiteral(":bill"), h.bill}, {QStringLiteral(":d"), h.draft}});
}

// Up to n lines added to the window's bill, then touched as a cashier does: a quantity changed, a
// gift, a line deleted, a service given to another attendant.
void enterLines(AppContext &ctx, const Kit &kit, const consumption::Header &h, int n) {
    auto *rng = &randomSource();
    for (int i = 0; i < n; ++i) {
        const bool service = kit.goods.isEmpty() || rng->bounded(3) != 0;
        const qint64 item =
            service ? kit.services.at(rng->bounded(kit.services.size())) : kit.goods.at(rng->bounded(kit.goods.size()));
        consumption::addLine(ctx, h, item,
                             service ? kit.attendants.at(rng->bounded(kit.attendants.size())) : QString());
    }
    const RowSet own = ownUnplaced(ctx.database(), h);
    if (own.isEmpty())
        return;
    const auto pick = [&] { return own.value(rng->bounded(own.size()), QStringLiteral("ID")).toLongLong(); };
    if (rng->bounded(2) == 0)
        consumption::setQuantity(ctx, pick(), 1 + rng->bounded(4));
    if (rng->bounded(4) == 0)
        consumption::toggleGift(ctx, pick());
    if (rng->bounded(4) == 0)
        consumption::deleteLine(ctx, h, pick());
    const int k = rng->bounded(own.size());
    if (rng->bounded(4) == 0 && !own.value(k, QStringLiteral("XFFWBH")).toString().isEmpty())
        consumption::changeAttendant(ctx, own.value(k, QStringLiteral("ID")).toLongLong(),
                                     kit.attendants.at(rng->bounded(kit.attendants.size())));
}

// Places the window's lines (now and then closes it without placing them), now and then returns a
// unit of a placed line, and closes the window.
void finishEntry(AppContext &ctx, const consumption::Header &h) {
    auto *rng = &randomSource();
    if (rng->bounded(8) != 0 && consumption::placeOrder(ctx, h).outcome.ok && rng->bounded(5) == 0) {
        const RowSet placed = ctx.database().query(
            QStringLiteral("select ID from ConsumeDetail where KHConsumeSN=:bill and XDFlg=1 and ItemFlag=0 and "
                           "Rebate<>0 order by ID"),
            {{QStringLiteral(":bill"), h.bill}});
        if (!placed.isEmpty()) {
            const qint64 id = placed.value(rng->bounded(placed.size()), QStringLiteral("ID")).toLongLong();
            if (consumption::returnable(ctx.database(), id) > 0)
                consumption::returnLine(ctx, id, 1, QStringLiteral("客人不要了"));
        }
    }
    consumption::close(ctx, h);
}

// A window left open over a whole round, its lines not placed: a kill meanwhile leaves them.
struct Pending {
    QString card;
    consumption::Header header;
};

// A bill with lines entered on the card; empty when it could not be opened. Now and then the
// window stays open (pending) and the bill is not returned.
QString openWithLines(AppContext &ctx, const Kit &kit, const QString &card, std::optional<Pending> &pending) {
    if (!billing::openBill(ctx, {card, 2, {}, handcards::Free}).ok)
        return {};
    const auto opened = consumption::open(ctx, card);
    if (!opened.outcome.ok)
        return {};
    enterLines(ctx, kit, opened.header, 1 + randomSource().bounded(8));
    if (!pending && randomSource().bounded(3) == 0) {
        pending = Pending{card, opened.header};
        return {};
    }
    finishEntry(ctx, opened.header);
    return opened.header.bill;
}

// Every bill holding lines never placed gets its window opened and closed, as a cashier does after
// a restart: the lines of a program that is gone are discarded. Prints how many went and how many
// stayed (a fault: their writer was killed).
void discardLeftLines(AppContext &ctx) {
    Database &db = ctx.database();
    const auto unplaced = [&] {
        return db
            .scalar(QStringLiteral("select count(*) from ConsumeDetail inner join ConsumeMaster on "
                                   "ConsumeDetail.KHConsumeSN=ConsumeMaster.KHConsumeSN where XDFlg=0 and JZBZ=0"))
            .toLongLong();
    };
    const qint64 before = unplaced();
    const RowSet cards = db.query(QStringLiteral(
        "select distinct SP_No from SPXX inner join ConsumeDetail on SPXX.KHConsumeSN=ConsumeDetail.KHConsumeSN "
        "where ConsumeDetail.XDFlg=0 order by SP_No"));
    for (const auto &row : cards.rows) {
        const auto opened = consumption::open(ctx, row.at(0).toString());
        if (opened.outcome.ok)
            consumption::close(ctx, opened.header);
    }
    const qint64 kept = unplaced();
    std::printf("discarded %lld kept %lld\n", static_cast<long long>(before - kept), static_cast<long long>(kept));
    if (kept != 0)
        std::printf("FAULT %lld lines of a killed program kept\n", static_cast<long long>(kept));
    std::fflush(stdout);
}

QString cardForPayment(Database &db) {
    const qint64 n =
        db.scalar(QStringLiteral("select count(*) from CardInfo where CardState=1 and Balance>0")).toLongLong();
    if (n == 0)
        return {};
    Statement st = db.prepare(QStringLiteral(
        "select CardID from CardInfo where CardState=1 and Balance>0 order by CardID limit 1 offset :k"));
    st.bind(QStringLiteral(":k"), randomSource().bounded(n));
    return st.next() ? st.value(0).toString() : QString();
}

// Settles the group of the card one way or another; prints the main bill after the commit.
bool settle(AppContext &ctx, const QString &handCard) {
    Database &db = ctx.database();
    const auto opened = checkout::open(db, handCard);
    if (!opened.outcome.ok)
        return false;
    const checkout::Group &g = opened.group;
    auto *rng = &randomSource();
    const int way = g.consumption.fen() > 0 ? rng->bounded(10) : 9;
    Outcome o;
    if (way < 7) {
        checkout::Payment p;
        p.consumption = g.consumption;
        p.mode = checkout::RoundingMode(rng->bounded(3));
        const QString cardId = way < 5 ? cardForPayment(db) : QString();
        if (!cardId.isEmpty()) {
            const auto found = checkout::findCard(db, cardId);
            if (found.outcome.ok) {
                p.card = found.card;
                p.tenders.card = true;
                p.tenders.cash = false;
                p.tenders.cardAmount = checkout::cardShare(
                    found.card.balance, checkout::payable(g.consumption, found.card.discount, p.mode));
            }
        }
        const auto f = checkout::figures(g.consumption, p.mode, p.card, p.tenders, ctx.settings.baseScore);
        Money rest = f.payable - f.tendered;
        if (rest.fen() > 0 && rng->bounded(2) == 0 && p.tenders.card) {
            p.tenders.voucher = true; // the voucher may cover what the card does not
            p.tenders.voucherAmount = rest;
            rest = Money();
        }
        if (rest.fen() > 0 || !p.tenders.card) {
            p.tenders.cash = true;
            p.tenders.cashAmount = (rest.fen() > 0 ? rest : f.payable) + Money::fromFen(rng->bounded(5000));
        }
        const auto s = checkout::pay(ctx, g, p, yes);
        o = s.outcome;
    } else if (way == 7) {
        o = checkout::credit(ctx, g, {QStringLiteral("挂账客户"), QStringLiteral("月结"), false, {}}, yes);
    } else if (way == 8) {
        o = checkout::freeBill(ctx, g, QStringLiteral("admin"), QStringLiteral("老客户"), yes);
    } else {
        o = checkout::cancelBill(ctx, g, QStringLiteral("admin"), QStringLiteral("取消"), yes);
    }
    if (!o.ok) {
        std::fprintf(stderr, "not settled %s: %s\n", qPrintable(g.mainBill), qPrintable(o.message));
        return false;
    }
    std::printf("settled %s\n", qPrintable(g.mainBill));
    std::fflush(stdout);
    return true;
}

// Every open group settled and every card opened without lines freed, so that runs start clean.
void settleAllOpen(AppContext &ctx) {
    Database &db = ctx.database();
    QStringList consuming;
    {
        Statement st =
            db.prepare(QStringLiteral("select SP_No,SP_State from SPXX where SP_State in (1,2) order by SP_No"));
        while (st.next())
            consuming << st.value(0).toString();
    }
    for (const QString &card : consuming) {
        const auto o = checkout::open(db, card);
        if (o.outcome.ok) {
            if (!checkout::cancelBill(ctx, o.group, QStringLiteral("admin"), QStringLiteral("整理"), yes).ok)
                std::fprintf(stderr, "could not clear %s\n", qPrintable(card));
        } else {
            handcards::CancelKDCZ(ctx, card);
        }
    }
}

// Pays one of the latest unpaid credit accounts in cash, as the credit window does; prints its
// bill after the commit.
void payAccount(AppContext &ctx) {
    Database &db = ctx.database();
    const RowSet unpaid = db.query(QStringLiteral("select ID from KHGZXX where KHFKBZ=0 order by ID desc limit 20"));
    if (unpaid.isEmpty())
        return;
    const auto opened = checkout::openAccount(
        db, unpaid.value(randomSource().bounded(unpaid.size()), QStringLiteral("ID")).toLongLong());
    if (!opened.outcome.ok || opened.group.consumption.fen() <= 0)
        return;
    checkout::Payment p;
    p.consumption = opened.group.consumption;
    const auto f = checkout::figures(p.consumption, p.mode, p.card, p.tenders, ctx.settings.baseScore);
    p.tenders.cash = true;
    p.tenders.cashAmount = f.payable + Money::fromFen(randomSource().bounded(5000));
    const auto s = checkout::pay(ctx, opened.group, p, yes);
    if (!s.outcome.ok) {
        std::fprintf(stderr, "not paid %s: %s\n", qPrintable(opened.group.mainBill), qPrintable(s.outcome.message));
        return;
    }
    std::printf("paid %s\n", qPrintable(opened.group.mainBill));
    std::fflush(stdout);
}

// Reverses one of the bills this run settled (a card's points never reach below zero here, so
// that the points taken back are exactly the bill's); prints it after the commit.
void reverseOne(AppContext &ctx, const QString &since) {
    Database &db = ctx.database();
    const RowSet bills = db.query(
        QStringLiteral("select m.KHConsumeSN from ConsumeMaster m left join CardInfo c on c.CardID=m.CardID where "
                       "m.JZBZ=1 and m.IsCanceled=0 and m.JZSJ>=:since and (c.CardID is null or (c.CardState<>3 "
                       "and c.CurrentScore>=m.CurrJF)) order by m.KHConsumeSN desc limit 20"),
        {{QStringLiteral(":since"), since}});
    if (bills.isEmpty())
        return;
    const QString bill = bills.value(randomSource().bounded(bills.size()), QStringLiteral("KHConsumeSN")).toString();
    const Outcome o = reversal::reverse(ctx, bill, yes);
    if (!o.ok) {
        std::fprintf(stderr, "not reversed %s: %s\n", qPrintable(bill), qPrintable(o.message));
        return;
    }
    std::printf("reversed %s\n", qPrintable(bill));
    std::fflush(stdout);
}

// Exchanges one unit of a gift for points, or now and then takes one unit of today's back.
void exchangeOrCancel(AppContext &ctx, QStringList &exchanged) {
    Database &db = ctx.database();
    const QDate today = ctx.clock->now().date();
    auto *rng = &randomSource();
    if (!exchanged.isEmpty() && rng->bounded(3) == 0) {
        const QString card = exchanged.at(rng->bounded(exchanged.size()));
        const RowSet rows = pointsexchange::exchangesToday(db, card, today);
        if (!rows.isEmpty())
            pointsexchange::cancelOne(ctx, card, false, rows.value(0, QStringLiteral("ID")).toLongLong());
        return;
    }
    const RowSet cards = db.query(QStringLiteral(
        "select CardID,CurrentScore from CardInfo where CardState=1 and CurrentScore>0 order by CardID limit 50"));
    if (cards.isEmpty())
        return;
    const int k = rng->bounded(cards.size());
    const QString card = cards.value(k, QStringLiteral("CardID")).toString();
    const qint64 score = cards.value(k, QStringLiteral("CurrentScore")).toLongLong();
    const RowSet gifts = pointsexchange::gifts(db, score, today);
    if (gifts.isEmpty())
        return;
    const pointsexchange::Gift gift{
        gifts.value(0, QStringLiteral("ID")).toLongLong(), gifts.value(0, QStringLiteral("ItemName")).toString(),
        gifts.value(0, QStringLiteral("jf_num")).toLongLong(), gifts.value(0, QStringLiteral("DefItemSL")).toDouble()};
    if (pointsexchange::exchange(ctx, card, QString::number(score), gift, 1).ok && !exchanged.contains(card))
        exchanged << card;
}

// A gift that costs few points and stays valid, so that the driver always has one to exchange.
void ensureGift(Database &db) {
    if (db.scalar(QStringLiteral("select count(*) from ZKSP where ItemName=:n"),
                  {{QStringLiteral(":n"), QStringLiteral("积分毛巾")}})
            .toLongLong() == 0)
        db.exec(QStringLiteral("insert into ZKSP(ItemName,ItemDW,jf_num,DefItemSL,ksrq,jsrq) values(:n,:dw,1,100000,"
                               ":from,:to)"),
                {{QStringLiteral(":n"), QStringLiteral("积分毛巾")},
                 {QStringLiteral(":dw"), QStringLiteral("条")},
                 {QStringLiteral(":from"), QStringLiteral("2000-01-01")},
                 {QStringLiteral(":to"), QStringLiteral("2099-12-31")}});
}

int run(AppContext &ctx, FixedClock &clock, int count, int seed) {
    Database &db = ctx.database();
    clock.set(bench::dataNow(db).addDays(1 + seed));
    discardLeftLines(ctx);
    settleAllOpen(ctx);
    const Kit kit = kitOf(db);
    if (kit.services.isEmpty() || kit.attendants.isEmpty()) {
        std::fprintf(stderr, "the data has no service items or attendants\n");
        return 1;
    }
    // The killer's clock starts here, so that every kill lands among the settlements.
    const QString since = clock.now().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList exchanged;
    std::printf("ready\n");
    std::fflush(stdout);
    auto *rng = &randomSource();
    std::optional<Pending> pending;
    for (int i = 0; count <= 0 || i < count; ++i) {
        clock.advanceSecs(600);
        QList<merge::Entry> opened;
        // The window left open last round is finished first; its bill joins this round's.
        if (pending) {
            finishEntry(ctx, pending->header);
            opened.append({pending->card, {}, pending->header.bill});
            pending.reset();
        }
        const QStringList cards = freeCards(db, 1 + rng->bounded(3));
        for (const QString &card : cards) {
            const QString bill = openWithLines(ctx, kit, card, pending);
            if (!bill.isEmpty())
                opened.append({card, {}, bill});
        }
        if (opened.size() > 1) {
            // Merged under the first card as the merge window saves it; now and then the last card
            // is split off again, as the split window saves it, and settled on its own.
            const Outcome merged = merge::save(ctx, merge::Mode::Merge, opened.first().card, opened);
            if (!merged.ok) {
                std::fprintf(stderr, "not merged %s: %s\n", qPrintable(opened.first().bill),
                             qPrintable(merged.message));
            } else if (rng->bounded(4) == 0) {
                const merge::Entry off = opened.takeLast();
                if (merge::save(ctx, merge::Mode::Split, opened.first().card, opened).ok)
                    settle(ctx, off.card);
            }
        }
        // A second round of entry on a bill already open.
        if (!opened.isEmpty() && rng->bounded(3) == 0) {
            const auto again = consumption::open(ctx, opened.first().card);
            if (again.outcome.ok) {
                enterLines(ctx, kit, again.header, 1 + rng->bounded(3));
                finishEntry(ctx, again.header);
            }
        }
        if (!opened.isEmpty())
            settle(ctx, opened.at(rng->bounded(opened.size())).card);
        if (rng->bounded(4) == 0)
            payAccount(ctx);
        if (rng->bounded(5) == 0)
            reverseOne(ctx, since);
        if (rng->bounded(3) == 0)
            exchangeOrCancel(ctx, exchanged);
    }
    if (pending)
        finishEntry(ctx, pending->header);
    return 0;
}

int check(Database &db, const QString &home, const QString &settledFile) {
    QStringList faults;
    if (db.engine() == Database::Engine::Embedded) {
        const QString ok = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (ok != QLatin1String("ok"))
            faults << QStringLiteral("integrity_check: ") + ok;
    }
    QFile base(baselineFile(home));
    if (!base.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no baseline: run prepare first\n");
        return 2;
    }
    QStringList expected = QString::fromUtf8(base.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    faults << attendantFaults(db);
    qint64 unplaced = 0;
    faults << unplacedFaults(db, unplaced);
    const QStringList now = baselineLines(db);
    if (now != expected) {
        const QSet<QString> a(expected.cbegin(), expected.cend()), b(now.cbegin(), now.cend());
        for (const QString &l : a - b)
            faults << QStringLiteral("was:  ") + l;
        for (const QString &l : b - a)
            faults << QStringLiteral("now:  ") + l;
    }
    QFile settled(settledFile);
    int bills = 0, paid = 0, reversed = 0;
    if (settled.open(QIODevice::ReadOnly)) {
        QTextStream in(&settled);
        Statement group = db.prepare(QStringLiteral(
            "select KHConsumeSN,JZBZ,IsCanceled,XFSPH from ConsumeMaster where JZDH=:m order by KHConsumeSN"));
        Statement held = db.prepare(QStringLiteral("select count(*) from SPXX where KHConsumeSN=:b"));
        Statement moves =
            db.prepare(QStringLiteral("select count(*) from CardBill where KHConsumeSN=:m and OpType=:kind"));
        Statement account = db.prepare(QStringLiteral("select count(*) from KHGZXX where KHXFSN=:m and KHFKBZ=1"));
        const auto count = [](Statement &st, const QList<std::pair<QString, QVariant>> &params) {
            st.reset();
            for (const auto &[name, value] : params)
                st.bind(name, value);
            st.next();
            return st.value(0).toLongLong();
        };
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const QString kind = line.section(QLatin1Char(' '), 0, 0);
            const QString main = line.section(QLatin1Char(' '), 1).trimmed();
            if (kind != QLatin1String("settled") && kind != QLatin1String("paid") && kind != QLatin1String("reversed"))
                continue;
            group.reset();
            group.bind(QStringLiteral(":m"), main);
            int members = 0;
            while (group.next()) {
                ++members;
                const QString b = group.text(QStringLiteral("KHConsumeSN"));
                const qint64 flag = group.integer(QStringLiteral("JZBZ"));
                if ((b == main && (flag < 1 || flag > 4)) || (b != main && flag != 9))
                    faults << QStringLiteral("bill %1 of group %2 has flag %3").arg(b, main).arg(flag);
                if (kind == QLatin1String("paid") && b == main && flag != 1)
                    faults << QStringLiteral("paid account's bill %1 has flag %2").arg(b).arg(flag);
                if (kind == QLatin1String("reversed") && group.integer(QStringLiteral("IsCanceled")) != 1)
                    faults << QStringLiteral("bill %1 of reversed group %2 is not reversed").arg(b, main);
                if (count(held, {{QStringLiteral(":b"), b}}) != 0)
                    faults << QStringLiteral("bill %1 still on a hand card").arg(b);
            }
            if (members == 0)
                faults << QStringLiteral("%1 bill %2 is missing").arg(kind, main);
            const qint64 accountPaid = count(account, {{QStringLiteral(":m"), main}});
            const qint64 payments =
                count(moves, {{QStringLiteral(":m"), main}, {QStringLiteral(":kind"), QStringLiteral("消费")}});
            if (kind == QLatin1String("settled")) {
                ++bills;
                if (payments != 1 + accountPaid)
                    faults << QStringLiteral("bill %1 has %2 card movements").arg(main).arg(payments);
            } else if (kind == QLatin1String("paid")) {
                ++paid;
                if (accountPaid != 1 || payments != 2)
                    faults << QStringLiteral("paid account of bill %1: %2 paid rows, %3 card movements")
                                  .arg(main)
                                  .arg(accountPaid)
                                  .arg(payments);
            } else {
                ++reversed;
                const qint64 reversals =
                    count(moves, {{QStringLiteral(":m"), main}, {QStringLiteral(":kind"), QStringLiteral("冲账")}});
                if (reversals != 1)
                    faults << QStringLiteral("reversed bill %1 has %2 reversal movements").arg(main).arg(reversals);
            }
        }
    }
    for (const QString &f : faults)
        std::printf("FAULT %s\n", qPrintable(f));
    std::printf("unplaced %lld\n", static_cast<long long>(unplaced));
    std::printf("checked: %d settled bills, %d paid accounts, %d reversed bills, %lld cards, %d faults\n", bills, paid,
                reversed, static_cast<long long>(cardLedger(db).size()), static_cast<int>(faults.size()));
    return faults.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    const QString homeArg = bench::option(args, QStringLiteral("home"));
    if (homeArg.isEmpty() ||
        (mode != QLatin1String("prepare") && mode != QLatin1String("run") && mode != QLatin1String("check"))) {
        std::fprintf(stderr, "usage: tarvel_crashsettle prepare|run|check --home DIR [--count N] [--seed N] "
                             "[--settled FILE]\n");
        return 2;
    }
    const QString home = QDir(homeArg).absolutePath();
    try {
        auto env = connect(home);
        AppContext &ctx = *env->ctx;
        if (mode == QLatin1String("prepare")) {
            discardLeftLines(ctx);
            settleAllOpen(ctx);
            ensureGift(ctx.database());
            QFile f(baselineFile(home));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw DbError(QStringLiteral("cannot write the baseline"));
            f.write((baselineLines(ctx.database()).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            std::printf("baseline written\n");
            return 0;
        }
        if (mode == QLatin1String("run")) {
            const QString seed = bench::option(args, QStringLiteral("seed"));
            if (!seed.isEmpty())
                randomSource().seed(seed.toUInt());
            return run(ctx, env->clock, bench::option(args, QStringLiteral("count"), QStringLiteral("0")).toInt(),
                       seed.toInt());
        }
        return check(ctx.database(), home, bench::option(args, QStringLiteral("settled")));
    } catch (const DbError &e) {
        std::fprintf(stderr, "tarvel_crashsettle: %s\n", qPrintable(e.text()));
        return 1;
    }
}
