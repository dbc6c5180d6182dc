#include "testsupport.h"

#include "app/database.h"
#include "app/money.h"
#include "system/handover.h"

#include <QTest>

namespace {

// The handover clock: 2026-12-01 18:00:00. Yesterday is 2026-11-30.
const QDateTime kAt(QDate(2026, 12, 1), QTime(18, 0, 0));

Money yuan(const char *text) {
    return *Money::parse(QString::fromUtf8(text));
}

const Confirm yes = [](const QString &) { return true; };

struct Bill {
    QString sn, op = QStringLiteral("qt001");
    int flag = 1;
    QString settledAt = QStringLiteral("2026-12-01 12:00:00");
    Money cash{}, change{}, credit{}, cheque{}, voucher{}, card{}, payable{};
    int handedOver = 0;
};

void add(TestApp &app, const Bill &b) {
    app.db().exec(
        QStringLiteral("insert into ConsumeMaster(KHConsumeSN,JZR_ID,JZBZ,JZSJ,RealCash,ZLJE,XYKJE,ZPJE,DJQJE,HYKJE,"
                       "SJXFCJE,JJBBZ) values(:sn,:op,:flag,:at,:cash,:zl,:xyk,:zp,:djq,:hyk,:sjxf,:jjb)"),
        {{QStringLiteral(":sn"), b.sn},
         {QStringLiteral(":op"), b.op},
         {QStringLiteral(":flag"), b.flag},
         {QStringLiteral(":at"), b.settledAt},
         {QStringLiteral(":cash"), QVariant::fromValue(b.cash)},
         {QStringLiteral(":zl"), QVariant::fromValue(-b.change)}, // change is stored negative
         {QStringLiteral(":xyk"), QVariant::fromValue(b.credit)},
         {QStringLiteral(":zp"), QVariant::fromValue(b.cheque)},
         {QStringLiteral(":djq"), QVariant::fromValue(b.voucher)},
         {QStringLiteral(":hyk"), QVariant::fromValue(b.card)},
         {QStringLiteral(":sjxf"), QVariant::fromValue(b.payable)},
         {QStringLiteral(":jjb"), b.handedOver}});
}

int handedOver(TestApp &app, const QString &sn) {
    return app.db()
        .scalar(QStringLiteral("select JJBBZ from ConsumeMaster where KHConsumeSN=:sn"), {{QStringLiteral(":sn"), sn}})
        .toInt();
}

qint64 handovers(TestApp &app) {
    return app.db().scalar(QStringLiteral("select count(*) from ygjbxx")).toLongLong();
}

// qt001 (password "pw") logged in at 18:00 with one bill of each kind settled today:
// paid 100.00 cash less 3.50 change, 20.00 credit card, 30.00 cheque, 10.00 voucher, 40.00 card
// (payable 196.50); charged 55.00; cancelled 12.30; free 8.80; and a bill settled under the paid one.
void day(TestApp &app) {
    app.addOperator(QStringLiteral("qt002"), QStringLiteral("pw"), {1011});
    app.db().exec(QStringLiteral("update Users set UserPwd=(select UserPwd from Users where UserID='qt002') "
                                 "where UserID='qt001'"));
    app.loginAs(QStringLiteral("qt001"));
    Bill paid{.sn = QStringLiteral("P1")};
    paid.cash = yuan("100");
    paid.change = yuan("3.5");
    paid.credit = yuan("20");
    paid.cheque = yuan("30");
    paid.voucher = yuan("10");
    paid.card = yuan("40");
    paid.payable = yuan("196.5");
    add(app, paid);
    add(app, {.sn = QStringLiteral("P1b"), .flag = 9});
    add(app, {.sn = QStringLiteral("G1"), .flag = 2, .payable = yuan("55")});
    add(app, {.sn = QStringLiteral("T1"), .flag = 3, .payable = yuan("12.3")});
    add(app, {.sn = QStringLiteral("M1"), .flag = 4, .payable = yuan("8.8")});
}

} // namespace

class TestHandover : public QObject {
    Q_OBJECT
private slots:
    void sumsByKind() {
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        const handover::Totals &t = s.totals;
        QCOMPARE(s.at, kAt);
        QCOMPARE(t.cash, yuan("96.5"));
        QCOMPARE(t.creditCard, yuan("20"));
        QCOMPARE(t.cheque, yuan("30"));
        QCOMPARE(t.voucher, yuan("10"));
        QCOMPARE(t.memberCard, yuan("40"));
        QCOMPARE(t.charged, yuan("55"));
        QCOMPARE(t.cancelled, yuan("12.3"));
        QCOMPARE(t.free, yuan("8.8"));
        QCOMPARE(t.bills, qint64(5));
        QCOMPARE(t.balance(), yuan("106.5"));
        // Charged, free and cancelled bills count in the turnover only.
        QCOMPARE(t.income(), yuan("196.5"));
        QCOMPARE(t.turnover(), yuan("272.6"));
    }

    // Bills that are not this operator's handover of today: neither counted nor marked.
    void billsLeftAlone_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("settledAt");
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("alreadyMarked");
        QTest::newRow("yesterday") << "qt001"
                                   << "2026-11-30 23:59:59" << 1 << 0;
        QTest::newRow("another operator") << "qt002"
                                          << "2026-12-01 12:00:00" << 1 << 0;
        QTest::newRow("already handed over") << "qt001"
                                             << "2026-12-01 09:00:00" << 1 << 1;
        QTest::newRow("after the handover time") << "qt001"
                                                 << "2026-12-01 18:00:01" << 1 << 0;
        QTest::newRow("tomorrow") << "qt001"
                                  << "2026-12-02 00:00:00" << 1 << 0;
    }
    void billsLeftAlone() {
        QFETCH(QString, op);
        QFETCH(QString, settledAt);
        QFETCH(int, flag);
        QFETCH(int, alreadyMarked);
        TestApp app(kAt);
        day(app);
        const handover::Totals before = handover::open(*app.ctx).totals;
        Bill b{.sn = QStringLiteral("X1"), .op = op, .flag = flag, .settledAt = settledAt, .handedOver = alreadyMarked};
        b.cash = yuan("1000");
        b.payable = yuan("1000");
        add(app, b);
        const handover::Sheet s = handover::open(*app.ctx);
        QCOMPARE(s.totals, before);
        QVERIFY(handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes).ok);
        QCOMPARE(handedOver(app, QStringLiteral("X1")), alreadyMarked);
        QCOMPARE(handedOver(app, QStringLiteral("P1")), 1);
    }

    void handOverMarksAndRecords() {
        TestApp app(kAt);
        day(app);
        add(app, {.sn = QStringLiteral("Y1"), .settledAt = QStringLiteral("2026-11-30 20:00:00"), .cash = yuan("5")});
        const handover::Sheet s = handover::open(*app.ctx);
        QStringList asked;
        const Outcome o = handover::hand(*app.ctx, s, yuan("6.5"), QStringLiteral("pw"), [&](const QString &q) {
            asked << q;
            return true;
        });
        QVERIFY(o.ok);
        QCOMPARE(o.message, QStringLiteral("交班完毕!"));
        QCOMPARE(asked, QStringList{QStringLiteral("确定要交班吗?")});
        for (const char *sn : {"P1", "P1b", "G1", "T1", "M1"})
            QCOMPARE(handedOver(app, QString::fromLatin1(sn)), 1);
        QCOMPARE(handedOver(app, QStringLiteral("Y1")), 0);
        const RowSet r = app.db().query(QStringLiteral(
            "select jbuserid,jbusername,jb_cje,jb_qbye,jb_xjje,jb_gzje,jb_mdje,jb_kje,jb_xykje,jb_zpje,jb_djqje,"
            "jb_qtje,jb_sjje,jb_xfje,jbsj from ygjbxx"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r.value(0, QStringLiteral("jbuserid")).toString(), QStringLiteral("qt001"));
        QCOMPARE(r.value(0, QStringLiteral("jbusername")).toString(), app.ctx->operatorName);
        QCOMPARE(r.money(0, QStringLiteral("jb_cje")), yuan("106.5"));
        QCOMPARE(r.money(0, QStringLiteral("jb_qbye")), Money());
        QCOMPARE(r.money(0, QStringLiteral("jb_xjje")), yuan("96.5"));
        QCOMPARE(r.money(0, QStringLiteral("jb_gzje")), yuan("55"));
        QCOMPARE(r.money(0, QStringLiteral("jb_mdje")), yuan("8.8"));
        QCOMPARE(r.money(0, QStringLiteral("jb_kje")), yuan("40"));
        QCOMPARE(r.money(0, QStringLiteral("jb_xykje")), yuan("20"));
        QCOMPARE(r.money(0, QStringLiteral("jb_zpje")), yuan("30"));
        QCOMPARE(r.money(0, QStringLiteral("jb_djqje")), yuan("10"));
        QCOMPARE(r.money(0, QStringLiteral("jb_qtje")), Money());
        QCOMPARE(r.money(0, QStringLiteral("jb_sjje")), yuan("100"));
        QCOMPARE(r.money(0, QStringLiteral("jb_xfje")), yuan("6.5"));
        QCOMPARE(r.value(0, QStringLiteral("jbsj")).toString(), QStringLiteral("2026-12-01 18:00:00"));

        // The next handover of the day starts from nothing.
        const handover::Sheet next = handover::open(*app.ctx);
        QCOMPARE(next.totals, handover::Totals{});
    }

    void noBillsWritesZeros() {
        TestApp app(kAt);
        day(app);
        app.db().exec(QStringLiteral("delete from ConsumeMaster"));
        const handover::Sheet s = handover::open(*app.ctx);
        QCOMPARE(s.totals, handover::Totals{});
        QVERIFY(handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes).ok);
        const RowSet r = app.db().query(QStringLiteral("select jb_cje,jb_xjje,jb_sjje,jb_xfje from ygjbxx"));
        QCOMPARE(r.size(), 1);
        for (const char *c : {"jb_cje", "jb_xjje", "jb_sjje", "jb_xfje"})
            QCOMPARE(r.money(0, QString::fromLatin1(c)), Money());
    }

    // Settled after the window opened: waits for the next handover.
    void billSettledAfterOpeningWaits() {
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        app.clock.advanceSecs(60);
        Bill late{.sn = QStringLiteral("L1"), .settledAt = QStringLiteral("2026-12-01 18:01:00")};
        late.cash = yuan("50");
        late.payable = yuan("50");
        add(app, late);
        QVERIFY(handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes).ok);
        QCOMPARE(handedOver(app, QStringLiteral("L1")), 0);
        QCOMPARE(app.db().scalar(QStringLiteral("select jb_xjje from ygjbxx")).toLongLong(), yuan("96.5").fen());
        QCOMPARE(handover::open(*app.ctx).totals.cash, yuan("50"));
    }

    // A bill settled in the very second shown, or bills handed over at another workstation, after
    // the window opened: the figures shown no longer hold, so nothing is written.
    void figuresChangedMeanwhile_data() {
        QTest::addColumn<bool>("sameSecond");
        QTest::newRow("settled in the second shown") << true;
        QTest::newRow("handed over elsewhere") << false;
    }
    void figuresChangedMeanwhile() {
        QFETCH(bool, sameSecond);
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        if (sameSecond) {
            Bill b{.sn = QStringLiteral("S1"), .settledAt = QStringLiteral("2026-12-01 18:00:00")};
            b.cash = yuan("7");
            add(app, b);
        } else {
            app.db().exec(QStringLiteral("update ConsumeMaster set JJBBZ=1 where KHConsumeSN='G1'"));
        }
        const Outcome o = handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("交班失败!"));
        QCOMPARE(handovers(app), 0);
        QCOMPARE(handedOver(app, QStringLiteral("P1")), 0);
    }

    void amountLeft_data() {
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("ok");
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("part") << "50.5" << true;
        QTest::newRow("the whole balance") << "106.5" << true;
        QTest::newRow("a fen over") << "106.51" << false;
        QTest::newRow("negative") << "-0.5" << false;
    }
    void amountLeft() {
        QFETCH(QString, left);
        QFETCH(bool, ok);
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        const Money m = *Money::parse(left);
        const Outcome o = handover::hand(*app.ctx, s, m, QStringLiteral("pw"), yes);
        QCOMPARE(o.ok, ok);
        if (ok) {
            QCOMPARE(app.db().scalar(QStringLiteral("select jb_sjje from ygjbxx")).toLongLong(),
                     (yuan("106.5") - m).fen());
        } else {
            QCOMPARE(o.message, QStringLiteral("下放金额应该大于等于零并且小于等于当班结余的金额!"));
            QCOMPARE(o.focus, QStringLiteral("fedtXFJE"));
            QCOMPARE(handovers(app), 0);
        }
    }

    void refusalsWriteNothing_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "nope" << true << "营业员密码验证错误，请重新输入!";
        QTest::newRow("empty password") << "" << true << "营业员密码验证错误，请重新输入!";
        QTest::newRow("answered no") << "pw" << false << "";
    }
    void refusalsWriteNothing() {
        QFETCH(QString, password);
        QFETCH(bool, answer);
        QFETCH(QString, message);
        TestApp app(kAt);
        day(app);
        const handover::Sheet s = handover::open(*app.ctx);
        const Outcome o = handover::hand(*app.ctx, s, Money(), password, [&](const QString &) { return answer; });
        QVERIFY(!o.ok);
        QCOMPARE(o.message, message);
        QCOMPARE(handovers(app), 0);
        QCOMPARE(handedOver(app, QStringLiteral("P1")), 0);
    }

    // The record cannot be written: the marks are rolled back with it.
    void failedWriteRollsBack() {
        TestApp app(kAt);
        day(app);
        app.refuseWrites(QStringLiteral("ygjbxx"), QStringLiteral("insert"), QStringLiteral("disk full"));
        const handover::Sheet s = handover::open(*app.ctx);
        const Outcome o = handover::hand(*app.ctx, s, Money(), QStringLiteral("pw"), yes);
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("交班失败!"));
        QCOMPARE(handedOver(app, QStringLiteral("P1")), 0);
        QCOMPARE(handedOver(app, QStringLiteral("T1")), 0);
        QVERIFY(!app.db().inTransaction());
    }
};

QTEST_GUILESS_MAIN(TestHandover)
#include "tst_handover.moc"
