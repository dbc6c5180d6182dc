/*
 * Tests merging (并单) and splitting (拆单) the bills of consuming hand cards, and how checkout
 * settles a merged group. consumingCentre gives A01, A02 and B01 one ordered bill each, plus B02
 * opened without lines. In ConsumeMaster a bill's JZDH names its group's main bill, and a bill on
 * its own names itself. After payment JZBZ is 1 on the main bill and 9 on its members. groups and
 * cardStates render those columns and SPXX as strings, so a whole before/after state is compared
 * in one step, and a save refused because anything changed since loading must leave both strings
 * unchanged.
 */
#include "frontdeskfixture.h"

#include "frontdesk/billing.h"
#include "frontdesk/checkout.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "frontdesk/merge.h"

#include <QTest>

using namespace fixture;

namespace {

// A confirmation that always agrees, so pay never stops at a question.
const Confirm yes = [](const QString &) { return true; };

// A bill on the card with one ordered line of the item.
QString billWith(TestApp &app, const QString &card, qint64 item) {
    // Opens a bill on the card with one guest, adds one line of the item through the consumption
    // window, places the order and closes the window. Only a placed line makes the bill count as
    // consumed, which is what puts the card into the merge lists.
    if (!billing::openBill(*app.ctx, {card, 1, {}, handcards::Free}).ok)
        qFatal("open failed");
    const auto opened = consumption::open(*app.ctx, card);
    if (!consumption::addLine(*app.ctx, opened.header, item, QStringLiteral("07")).ok)
        qFatal("add failed");
    if (!consumption::placeOrder(*app.ctx, opened.header).outcome.ok)
        qFatal("order failed");
    consumption::close(*app.ctx, opened.header);
    return opened.header.bill;
}

// Consuming cards A01 (足疗 68.00), A02 (搓背 30.00), B01 (可乐 5.50), each on its own bill; B02
// opened without lines.
struct Centre {
    // Bill numbers of the four cards, in the order they were opened.
    QString a01, a02, b01, b02;
};
Centre consumingCentre(TestApp &app) {
    centre(app);
    // B02 is added in room 102 and opened without lines, so it never appears as a candidate.
    addCard(app.db(), QStringLiteral("B02"), QStringLiteral("102"));
    Centre c;
    c.a01 = billWith(app, QStringLiteral("A01"), 1);
    c.a02 = billWith(app, QStringLiteral("A02"), 2);
    c.b01 = billWith(app, QStringLiteral("B01"), 3);
    const Outcome b02 = billing::openBill(*app.ctx, {QStringLiteral("B02"), 1, {}, handcards::Free});
    if (!b02.ok)
        qFatal("open failed");
    c.b02 = b02.value;
    return c;
}

// An entry with the card and bill number and an empty time.
merge::Entry entry(const QString &card, const QString &bill) {
    return {card, {}, bill};
}

// Card and group (JZDH) of every bill, by bill.
QString groups(Database &db) {
    QString s;
    const RowSet r = db.query(QStringLiteral("select XFSPH,JZDH,JZBZ from ConsumeMaster order by KHConsumeSN"));
    for (const auto &row : r.rows)
        s += row[0].toString() + QLatin1Char('>') + row[1].toString() + QLatin1Char('/') + row[2].toString() +
             QLatin1Char(' ');
    return s;
}

// Card number, then SP_State and the bill number run together, for each card in card order.
QString cardStates(Database &db) {
    QString s;
    const RowSet r = db.query(QStringLiteral("select SP_No,SP_State,KHConsumeSN from SPXX order by SP_No"));
    for (const auto &row : r.rows)
        s += row[0].toString() + QLatin1Char(':') + row[1].toString() + row[2].toString() + QLatin1Char(' ');
    return s;
}

QStringList cardsOf(const QList<merge::Entry> &entries) {
    QStringList out;
    for (const auto &e : entries)
        out << e.card;
    return out;
}

// The first entry's card is passed as the main card, so callers list the main first.
void mustSave(TestApp &app, merge::Mode mode, const QList<merge::Entry> &group) {
    const Outcome o = merge::save(*app.ctx, mode, group.first().card, group);
    if (!o.ok)
        qFatal("save refused: %s", qPrintable(o.message));
}

// Opens checkout from the card and pays the group's whole consumption in cash; the result is
// returned so the caller checks it.
checkout::Settled payCash(TestApp &app, const QString &card) {
    const auto opened = checkout::open(app.db(), card);
    if (!opened.outcome.ok)
        qFatal("checkout open failed: %s", qPrintable(opened.outcome.message));
    checkout::Payment p;
    p.consumption = opened.group.consumption;
    p.tenders.cash = true;
    p.tenders.cashAmount = opened.group.consumption;
    return checkout::pay(*app.ctx, opened.group, p, yes);
}

} // namespace

class TestMerge : public QObject {
    Q_OBJECT
private slots:
    void loadListsMainBillsAndPreselectsTheGroupsMain() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Centre c = consumingCentre(app);
        // A02 is merged into A01, so A02's bill now names A01's bill as its group.
        mustSave(app, merge::Mode::Merge, {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("A02"), c.a02)});

        // A02 is merged into A01: opening from it preselects A01; B02 (no lines) is nowhere.
        const merge::Loaded m = merge::load(app.db(), QStringLiteral("A02"), merge::Mode::Merge);
        QCOMPARE(m.main, QStringLiteral("A01"));
        QCOMPARE(m.mainCards, (QStringList{QStringLiteral("A01"), QStringLiteral("B01")}));
        QCOMPARE(cardsOf(m.candidates), QStringList{QStringLiteral("B01")});
        QCOMPARE(m.candidates.first().bill, c.b01);
        QCOMPARE(cardsOf(m.group), (QStringList{QStringLiteral("A01"), QStringLiteral("A02")}));
        QCOMPARE(m.group.at(1).bill, c.a02);
        QVERIFY(!m.group.first().time.isEmpty());

        // a02 in lower case still finds the card, and split mode offers no candidates, only the
        // group to split.
        const merge::Loaded s = merge::load(app.db(), QStringLiteral("a02"), merge::Mode::Split);
        QCOMPARE(s.main, QStringLiteral("A01"));
        QVERIFY(s.candidates.isEmpty());
        QCOMPARE(cardsOf(s.group), (QStringList{QStringLiteral("A01"), QStringLiteral("A02")}));

        // No card, or one that is not consuming: nothing preselected, no group.
        QVERIFY(merge::load(app.db(), QString(), merge::Mode::Merge).group.isEmpty());
        // With no card the group is empty, but two candidates are still offered.
        QCOMPARE(merge::load(app.db(), QString(), merge::Mode::Merge).candidates.size(), 2);
        QVERIFY(merge::load(app.db(), QStringLiteral("B02"), merge::Mode::Merge).group.isEmpty());
    }

    void mergedCardsSettleTogether() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Centre c = consumingCentre(app);
        // B01 joins A01's group.
        mustSave(app, merge::Mode::Merge, {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("B01"), c.b01)});

        // Checkout from the merged card finds the whole group under the main bill.
        const auto opened = checkout::open(app.db(), QStringLiteral("B01"));
        QVERIFY(opened.outcome.ok);
        QCOMPARE(opened.group.mainBill, c.a01);
        QCOMPARE(opened.group.bills, (QStringList{c.a01, c.b01}));
        // 68.00 + 5.50 = 73.50, the sum of both bills found from either card.
        QCOMPARE(opened.group.consumption.toString(), QStringLiteral("73.50"));
        QVERIFY(payCash(app, QStringLiteral("B01")).outcome.ok);
        // Only the two merged bills are settled: A01's as the main (1) and B01's as a member (9).
        // A02 and B02 keep their own group and flag 0.
        QCOMPARE(groups(app.db()), QStringLiteral("A01>%1/1 A02>%2/0 B01>%1/9 B02>%3/0 ").arg(c.a01, c.a02, c.b02));
        QCOMPARE(cardState(app.db(), QStringLiteral("A01")), 0);
        QCOMPARE(cardState(app.db(), QStringLiteral("B01")), 0);
        // Settling frees A01 and B01 to 0; A02 stays consuming (1).
        QCOMPARE(cardState(app.db(), QStringLiteral("A02")), 1);
    }

    // A main bill that joins another group brings its own merged bills along; saving a group of
    // the main card alone dissolves it.
    void joiningMainBringsItsMembersAndLoneMainDissolves() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Centre c = consumingCentre(app);
        // B01 first takes A02; then A01 takes B01, and A02 moves along with it, so all three name
        // A01's bill.
        mustSave(app, merge::Mode::Merge, {entry(QStringLiteral("B01"), c.b01), entry(QStringLiteral("A02"), c.a02)});
        mustSave(app, merge::Mode::Merge, {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("B01"), c.b01)});
        QCOMPARE(cardsOf(merge::groupOf(app.db(), QStringLiteral("A01"))),
                 (QStringList{QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("B01")}));
        QCOMPARE(groups(app.db()), QStringLiteral("A01>%1/0 A02>%1/0 B01>%1/0 B02>%2/0 ").arg(c.a01, c.b02));

        // A split saved with the main card alone returns every bill to a group of its own.
        const Outcome o =
            merge::save(*app.ctx, merge::Mode::Split, QStringLiteral("A01"), {entry(QStringLiteral("A01"), c.a01)});
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("拆单管理保存成功!"));
        QCOMPARE(groups(app.db()),
                 QStringLiteral("A01>%1/0 A02>%2/0 B01>%3/0 B02>%4/0 ").arg(c.a01, c.a02, c.b01, c.b02));
    }

    // A card split off before settlement is settled on its own; the rest of the group together.
    void splitBeforeSettlement() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Centre c = consumingCentre(app);
        mustSave(app, merge::Mode::Merge,
                 {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("A02"), c.a02),
                  entry(QStringLiteral("B01"), c.b01)});
        const merge::Loaded s = merge::load(app.db(), QStringLiteral("A02"), merge::Mode::Split);
        QCOMPARE(cardsOf(s.group), (QStringList{QStringLiteral("A01"), QStringLiteral("A02"), QStringLiteral("B01")}));
        QList<merge::Entry> kept = s.group;
        // Index 2 is B01, dropped from the group so it becomes a bill on its own again.
        kept.removeAt(2);
        QVERIFY(merge::save(*app.ctx, merge::Mode::Split, s.main, kept).ok);

        const auto split = checkout::open(app.db(), QStringLiteral("B01"));
        QCOMPARE(split.group.bills, QStringList{c.b01});
        // Paying from A02 settles A01 and A02 only; B01 stays consuming until it is paid by
        // itself.
        QVERIFY(payCash(app, QStringLiteral("A02")).outcome.ok);
        QCOMPARE(groups(app.db()), QStringLiteral("A01>%1/1 A02>%1/9 B01>%2/0 B02>%3/0 ").arg(c.a01, c.b01, c.b02));
        QCOMPARE(cardState(app.db(), QStringLiteral("B01")), 1);
        QVERIFY(payCash(app, QStringLiteral("B01")).outcome.ok);
        QCOMPARE(cardState(app.db(), QStringLiteral("B01")), 0);
    }

    // Whatever changed at another workstation since the window loaded refuses the whole save.
    void refusedWhenChangedMeanwhile_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("card"); // named in the refusal
        QTest::newRow("candidate settled") << int(merge::Mode::Merge) << "settle B01"
                                           << "B01";
        QTest::newRow("main settled") << int(merge::Mode::Merge) << "settle A01"
                                      << "A01";
        // Settling from A02 settles the whole group, and the refusal names the group's main A01.
        QTest::newRow("group settled before the split") << int(merge::Mode::Split) << "settle A02"
                                                        << "A01";
        // A02 is moved out of the consuming state; the refusal names B01, the card whose group A02
        // is in.
        QTest::newRow("candidate's member no longer consuming") << int(merge::Mode::Merge) << "A02 opened"
                                                                << "B01";
    }
    void refusedWhenChangedMeanwhile() {
        QFETCH(int, mode);
        QFETCH(QString, meanwhile);
        QFETCH(QString, card);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Centre c = consumingCentre(app);
        Database &db = app.db();
        QList<merge::Entry> group;
        // In merge mode B01 already holds A02 and the window merges B01 into A01; otherwise a
        // three-card group is split down to A01 and A02.
        if (mode == int(merge::Mode::Merge)) {
            // B01 holds A02; the window merges B01 (and so A02) into A01.
            mustSave(app, merge::Mode::Merge,
                     {entry(QStringLiteral("B01"), c.b01), entry(QStringLiteral("A02"), c.a02)});
            group = {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("B01"), c.b01)};
        } else {
            mustSave(app, merge::Mode::Merge,
                     {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("A02"), c.a02),
                      entry(QStringLiteral("B01"), c.b01)});
            group = {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("A02"), c.a02)};
        }
        // mid(7) drops "settle " and leaves the card number to pay from.
        if (meanwhile.startsWith(QStringLiteral("settle ")))
            QVERIFY(payCash(app, meanwhile.mid(7)).outcome.ok);
        else
            db.exec(QStringLiteral("update SPXX set SP_State=2 where SP_No='A02'"));
        // The state is taken after the change made elsewhere, so the comparison shows the refused
        // save itself wrote nothing.
        const QString before = groups(db) + cardStates(db);
        const Outcome o = merge::save(*app.ctx, merge::Mode(mode), QStringLiteral("A01"), group);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, merge::kChanged.arg(card));
        QCOMPARE(groups(db) + cardStates(db), before);
    }

    void refusals() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Centre c = consumingCentre(app);
        const QString before = groups(app.db());
        Outcome o =
            merge::save(*app.ctx, merge::Mode::Merge, QStringLiteral(" "), {entry(QStringLiteral("A01"), c.a01)});
        QCOMPARE(o.message, QStringLiteral("请选择一个主手牌!"));
        QCOMPARE(o.focus, QStringLiteral("cmbZCZ"));
        o = merge::save(*app.ctx, merge::Mode::Merge, QStringLiteral("A01"), {});
        QCOMPARE(o.message, QStringLiteral("没有对应的手牌号!"));
        // A main card that holds no bill.
        o = merge::save(*app.ctx, merge::Mode::Merge, QStringLiteral("A01"), {entry(QStringLiteral("B03"), {})});
        QCOMPARE(o.message, QStringLiteral("请选择一个主手牌!"));
        // A quote in a card number is data.
        o = merge::save(*app.ctx, merge::Mode::Merge, QStringLiteral("A01"),
                        {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("x' or '1'='1"), c.b01 + "'")});
        QCOMPARE(o.message, merge::kChanged.arg(QStringLiteral("x' or '1'='1")));
        QCOMPARE(groups(app.db()), before);
    }

    void databaseFailureChangesNothing() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Centre c = consumingCentre(app);
        mustSave(app, merge::Mode::Merge, {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("A02"), c.a02)});
        const QString before = groups(app.db());
        // Every write of a bill header fails.
        app.refuseWrites(QStringLiteral("ConsumeMaster"), QStringLiteral("update"), QStringLiteral("disk on fire"));
        const Outcome o = merge::save(*app.ctx, merge::Mode::Merge, QStringLiteral("A01"),
                                      {entry(QStringLiteral("A01"), c.a01), entry(QStringLiteral("B01"), c.b01)});
        QCOMPARE(o.message, QStringLiteral("并单管理保存失败!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(groups(app.db()), before);
    }
};

QTEST_GUILESS_MAIN(TestMerge)
#include "tst_merge.moc"
