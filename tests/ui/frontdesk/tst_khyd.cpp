/*
 * Tests the reservation window TfrmKHYD and the ShowReservation entry point against a fixed clock.
 * The window is loaded for a card, filled in, and confirmed or cancelled through its buttons or
 * its own QAction menu items. Checks read SP_State and the ydxxb rows back from the database, so
 * each flow is judged by what it leaves behind. ShowReservation tests swap the dialog for a modal
 * hook, which can close it, act in it or throw, to show that every ending without a reservation
 * puts the card back in its earlier state.
 */
#include "testsupport.h"

#include "frontdesk/uKHYD.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <stdexcept>

namespace {

// The clock stands at 2026-12-01 10:00:00. A01 free; A02 reserved (20261201001, 10:30, 20
// minutes' grace, 4 persons); A03 reserved without a reservation number; A04 claimed by the board
// for the window (opened, no bill).
void fixture(Database &db) {
    // Room 101 holds every card. A card number absent from SPXX, such as Z9, is refused before any
    // window opens.
    db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('101','大厅')"));
    db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No,SP_State,SP_RCSL,KHConsumeSN) values"
                           "('A01','普通','101',0,0,''),('A02','贵宾','101',3,4,'20261201001'),"
                           "('A03','普通','101',3,0,''),('A04','普通','101',2,0,'')"));
    // ydzt 0 marks an active reservation. Later checks expect 1 after a cancel and 4 after the
    // guest arrives and a bill is opened.
    db.exec(QStringLiteral("insert into ydxxb(ydbh,ydr,ydrq,ydsj,yqsj,ydzt,fjbh,spbh,lxdh,lxsj,ydsm) values"
                           "('20261201001','王先生','2026-12-01','10:30:00',20,0,'101','A02','010-1','139','靠窗')"));
}

int stateOf(Database &db, const QString &no) {
    return db.scalar(QStringLiteral("select SP_State from SPXX where SP_No=:no"), {{QStringLiteral(":no"), no}})
        .toInt();
}

QString reservation(Database &db) {
    // Rows are read in ID order and joined into one string, so a whole table can be compared in a
    // single QCOMPARE.
    const RowSet r = db.query(QStringLiteral("select ydbh,ydr,ydsj,yqsj,ydzt from ydxxb order by ID"));
    QStringList out;
    for (const auto &row : r.rows) {
        QStringList cells;
        for (const auto &v : row)
            cells << v.toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(' '));
}

QAction *menuItem(QWidget &w, const char *name) {
    // Only the window's own actions are searched. qFatal ends the test run when a name is missing
    // instead of returning null.
    for (QAction *a : w.actions())
        if (a->objectName() == QLatin1String(name))
            return a;
    qFatal("no menu item %s", name);
}

} // namespace

class TestReservationWindow : public QObject {
    Q_OBJECT
private slots:
    // A04 is only claimed by the board, so the window starts a new reservation with defaults of 1
    // guest, 15 minutes' grace, and date and time from the clock. Only 预订 is offered.
    void newReservation() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmKHYD w(*app.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("顾客预订"));
        QVERIFY(w.load(QStringLiteral("A04")));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(child<QLabel>(w, "lblSPH")->text(), QStringLiteral("A04"));
        QCOMPARE(child<QLabel>(w, "lblFJMC")->text(), QStringLiteral("大厅"));
        QCOMPARE(child<QLabel>(w, "lblYDZT")->text(), QStringLiteral("尚未预订"));
        QCOMPARE(child<QSpinBox>(w, "fedtGKRS")->value(), 1);
        QCOMPARE(child<QSpinBox>(w, "fedtYQSJ")->value(), 15);
        QCOMPARE(child<QDateEdit>(w, "dpRQ")->date(), QDate(2026, 12, 1));
        QCOMPARE(child<QTimeEdit>(w, "dpSJ")->time(), QTime(10, 0));
        QCOMPARE(child<QPushButton>(w, "btnYD")->text(), QStringLiteral("预订(&F2)"));
        QVERIFY(child<QPushButton>(w, "btnQXYD")->isHidden());
        QVERIFY(child<QPushButton>(w, "btnKDXF")->isHidden());
        QVERIFY(!menuItem(w, "mnuKD")->isEnabled());
        QVERIFY(!menuItem(w, "mnuQXYD")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "fedtYDR"));
        QCOMPARE(w.countdownTimer()->interval(), 1000);
        QVERIFY(w.countdownTimer()->isActive());

        // The countdown follows the fields and the application clock.
        child<QTimeEdit>(w, "dpSJ")->setTime(QTime(10, 10));
        // tick() is called directly rather than waiting for the timer. With the time at 10:10 and
        // the clock at 10:00, 10 minutes remain and the full 15 minutes' grace is shown.
        w.tick();
        QCOMPARE(w.statusText(), QStringLiteral(" 预订剩余时间:10分钟。延期时间剩余：15分钟"));
        app.clock.set(QDateTime(QDate(2026, 12, 1), QTime(10, 11, 30)));
        // At 10:11:30 the 10:10 time has passed, so it reads expired, and the grace shown falls
        // from 15 to 14.
        w.tick();
        QCOMPARE(w.statusText(), QStringLiteral(" 预订剩余时间:已过期。延期时间剩余：14分钟"));

        // Checks: the message, and the focus on the field.
        child<QPushButton>(w, "btnYD")->click();
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("请输入预订人!")});
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "fedtYDR"));
        child<QLineEdit>(w, "fedtYDR")->setText(QStringLiteral("王先生"));
        app.prompts.clear();
        child<QPushButton>(w, "btnYD")->click();
        // 10:10 is earlier than the clock's 10:11:30, so the reservation is refused and A04 stays
        // claimed at 2.
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("预订时间应大于目前时间!")});
        QCOMPARE(stateOf(app.db(), QStringLiteral("A04")), 2);

        // The telephone boxes take digits and "-" only.
        QTest::keyClicks(child<QLineEdit>(w, "fedtDH"), QStringLiteral("010-12a34"));
        QCOMPARE(child<QLineEdit>(w, "fedtDH")->text(), QStringLiteral("010-1234"));

        app.prompts.clear();
        // 10:20 is later than the clock, so the reservation succeeds: the window closes accepted,
        // A04 becomes reserved (3), and a new row 20261201002 is added after the existing one.
        child<QTimeEdit>(w, "dpSJ")->setTime(QTime(10, 20));
        child<QPushButton>(w, "btnYD")->click();
        QCOMPARE(app.prompts.texts(), QStringList{});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
        QCOMPARE(stateOf(app.db(), QStringLiteral("A04")), 3);
        QCOMPARE(reservation(app.db()),
                 QStringLiteral("20261201001|王先生|10:30:00|20|0 20261201002|王先生|10:20:00|15|0"));
    }

    // Loading A02 fills the fields from its ydxxb row and switches to change mode, where the
    // button and menu read 修改 and cancelling is offered. Changing the time keeps the same
    // reservation number and the reserved state.
    void existingReservationChangedAndCancelled() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        {
            TfrmKHYD w(*app.ctx);
            QVERIFY(w.load(QStringLiteral("A02")));
            QCOMPARE(child<QLineEdit>(w, "fedtYDR")->text(), QStringLiteral("王先生"));
            QCOMPARE(child<QSpinBox>(w, "fedtGKRS")->value(), 4);
            QCOMPARE(child<QTimeEdit>(w, "dpSJ")->time(), QTime(10, 30));
            QCOMPARE(child<QSpinBox>(w, "fedtYQSJ")->value(), 20);
            QCOMPARE(child<QLineEdit>(w, "memKDBZ")->text(), QStringLiteral("靠窗"));
            QCOMPARE(child<QLabel>(w, "lblYDZT")->text(), QStringLiteral("已经预订"));
            QCOMPARE(child<QPushButton>(w, "btnYD")->text(), QStringLiteral("修改(&F2)"));
            QCOMPARE(menuItem(w, "mnuYD")->text(), QStringLiteral("修改"));
            QVERIFY(!child<QPushButton>(w, "btnQXYD")->isHidden());
            QVERIFY(menuItem(w, "mnuQXYD")->isEnabled());
            QCOMPARE(w.statusText(), QStringLiteral(" 预订剩余时间:30分钟。延期时间剩余：20分钟"));
            child<QTimeEdit>(w, "dpSJ")->setTime(QTime(11, 0));
            child<QPushButton>(w, "btnYD")->click();
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QCOMPARE(reservation(app.db()), QStringLiteral("20261201001|王先生|11:00:00|20|0"));
            QCOMPARE(stateOf(app.db(), QStringLiteral("A02")), 3);
        }
        TfrmKHYD w(*app.ctx);
        QVERIFY(w.load(QStringLiteral("A02")));
        // The queued No answers the confirmation, so the first cancel leaves A02 reserved. The
        // button click that follows has no queued answer and goes through, freeing the card and
        // setting ydzt to 1.
        app.prompts.answers.enqueue(false);
        menuItem(w, "mnuQXYD")->trigger();
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("确定要取消预订吗?")});
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("系统提示"));
        QCOMPARE(stateOf(app.db(), QStringLiteral("A02")), 3);
        child<QPushButton>(w, "btnQXYD")->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(stateOf(app.db(), QStringLiteral("A02")), 0);
        QCOMPARE(reservation(app.db()), QStringLiteral("20261201001|王先生|11:00:00|20|1"));
    }

    // A03 is reserved but has no reservation number, so the window opens as a new reservation and
    // shows a prompt. Closing it without reserving frees the card.
    void missingReservationOffersANewOne() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        QString status;
        ModalHookGuard hook([&status](QDialog &d) {
            status = child<QLabel>(d, "lblYDZT")->text();
            return int(QDialog::Rejected);
        });
        ShowReservation(*app.ctx, QStringLiteral("A03"), nullptr);
        QCOMPARE(status, QStringLiteral("尚未预订"));
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("没有对应的预订单号!")});
        // Closed without reserving: free.
        QCOMPARE(stateOf(app.db(), QStringLiteral("A03")), 0);
    }

    // However the window ends without a reservation, the card is as it was before the board
    // claimed it: a claimed card free again, a reserved card still reserved.
    void closingOrFailingKeepsThePreviousState_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("after");
        QTest::newRow("claimed, closed") << "A04" << false << 0;
        QTest::newRow("claimed, failed") << "A04" << true << 0;
        QTest::newRow("reserved, closed") << "A02" << false << 3;
        QTest::newRow("reserved, failed") << "A02" << true << 3;
    }
    // A hook that throws stands in for the window failing. ShowReservation then shows exactly one
    // prompt, and the card goes back to its earlier state, as a closed window does. The existing
    // reservation row is never changed.
    void closingOrFailingKeepsThePreviousState() {
        QFETCH(QString, card);
        QFETCH(bool, fail);
        QFETCH(int, after);
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        ModalHookGuard hook([fail](QDialog &) -> int {
            if (fail)
                throw std::runtime_error("lost the screen");
            return int(QDialog::Rejected);
        });
        ShowReservation(*app.ctx, card, nullptr);
        QCOMPARE(app.prompts.texts().size(), fail ? 1 : 0);
        QCOMPARE(stateOf(app.db(), card), after);
        QCOMPARE(reservation(app.db()), QStringLiteral("20261201001|王先生|10:30:00|20|0"));
    }

    // An unknown card gets the prompt and no window.
    void unknownCardIsRefused() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        QStringList opened;
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        ShowReservation(*app.ctx, QStringLiteral("Z9"), nullptr);
        QCOMPARE(opened, QStringList{});
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("没有查到该手牌的相关信息!")});
    }

    // The first 开单消费 is answered No and the window stays open. The menu item with no queued answer
    // then opens the bill and goes on to the consumption dialog. The reservation ends with ydzt 4
    // and exactly one bill for A02.
    void arrivalOpensTheBill() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        QStringList opened;
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() == QStringLiteral("TfrmKHYD")) {
                app.prompts.answers.enqueue(false);
                child<QPushButton>(d, "btnKDXF")->click(); // No: stays
                if (d.result() == int(QDialog::Accepted))
                    return d.result();
                menuItem(d, "mnuKD")->trigger(); // Yes
                return d.result();
            }
            return int(QDialog::Rejected);
        });
        ShowReservation(*app.ctx, QStringLiteral("A02"), nullptr);
        QCOMPARE(app.prompts.texts(), (QStringList{QStringLiteral("确认开单消费?"), QStringLiteral("确认开单消费?")}));
        QCOMPARE(opened.first(), QStringLiteral("TfrmKHYD"));
        QVERIFY(opened.contains(QStringLiteral("Tfrmxf_KXF")));
        QCOMPARE(reservation(app.db()), QStringLiteral("20261201001|王先生|10:30:00|20|4"));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ConsumeMaster where XFSPH='A02'")).toInt(), 1);
        // The card may end up claimed (2) or consuming (1), depending on how the consumption
        // dialog closes.
        QVERIFY(stateOf(app.db(), QStringLiteral("A02")) == 2 || stateOf(app.db(), QStringLiteral("A02")) == 1);
    }
};

QTEST_MAIN(TestReservationWindow)
#include "tst_khyd.moc"
