/*
 * Tests opening a bill for a hand card, both through the TfrmKHKD dialog alone and through the
 * board window TfrmM_MQTXF's btnKHKD button, and also through OpenBillDialog and QuickOpenBill.
 * The states used are 0 free, 1 consuming, 2 claimed by the board and 3 reserved. Board tests
 * select a card in lstSP before clicking, and a modal hook fills in or dismisses each dialog that
 * opens. After each flow the tests check the ConsumeMaster, SPXX and OpLog rows, the board icon
 * (StateRole) and the recorded prompts, so a failed or cancelled open can be seen to leave the
 * card as it was.
 */
#include "testsupport.h"

#include "app/uM_MQTXF.h"
#include "frontdesk/boardmodels.h"
#include "frontdesk/uxf_KHKD.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// A free card, a consuming one, a reserved one and a free card whose room is gone.
void fixture(Database &db) {
    // Only room A1 exists, so card X001, which points at room X9, has no room to show.
    db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('A1','大厅')"));
    // A002 is consuming and B001 is reserved. Their KHConsumeSN values show what a refused open
    // must leave in place.
    db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No,SP_State,KHConsumeSN) values"
                           "('A001','普通','A1',0,''),('A002','普通','A1',1,'202612010001'),"
                           "('B001','贵宾','A1',3,'YD001'),('X001','普通','X9',0,'')"));
    // This one existing bill makes billCount start at 1, and the next bill number is 202612010002.
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,XFSPH,XFRH,ConsumeTime,JZBZ,JZDH) values"
                           "('202612010001','A002','A1','2026-12-01 09:10:00',0,'202612010001')"));
}

int stateOf(Database &db, const QString &no) {
    // Reads the card state straight from SPXX, separately from the board's icon, so tests can tell
    // a database change from a display change.
    return db.scalar(QStringLiteral("select SP_State from SPXX where SP_No=:no"), {{QStringLiteral(":no"), no}})
        .toInt();
}

int billCount(Database &db) {
    return db.scalar(QStringLiteral("select count(*) from ConsumeMaster")).toInt();
}

// The board with the card selected, ready for "客户开单".
void selectCard(TfrmM_MQTXF &w, const QString &no) {
    // Selection goes through the board's model row for the card number, so btnKHKD acts on that
    // card.
    child<QListView>(w, "lstSP")->setCurrentIndex(w.cards()->index(w.cards()->rowOf(no)));
}

int iconOf(TfrmM_MQTXF &w, const QString &no) {
    // StateRole is the state the board model shows for the card. Tests compare it with the
    // database state to catch a board that was not refreshed.
    return w.cards()->data(w.cards()->index(w.cards()->rowOf(no)), HandCardModel::StateRole).toInt();
}

// The flow counts as having reached consumption when the Tfrmxf_KXF dialog was opened after the
// bill.
bool consumptionReached(const QStringList &opened, const RecordingPrompts &) {
    return opened.contains(QStringLiteral("Tfrmxf_KXF"));
}

} // namespace

class TestOpenBill : public QObject {
    Q_OBJECT
private slots:
    // This test uses the dialog directly with no board. Loading accepts the lower-case "a001", and
    // the labels show the stored number A001 along with its room.
    void dialogShowsTheCardAndTakesInput() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmKHKD d(*app.ctx);
        QVERIFY(d.load(QStringLiteral("a001")));
        QCOMPARE(d.windowTitle(), QStringLiteral("顾客开单"));
        QCOMPARE(child<QLabel>(d, "lblCZH")->text(), QStringLiteral("A001"));
        QCOMPARE(child<QLabel>(d, "lblCZLX")->text(), QStringLiteral("普通"));
        QCOMPARE(child<QLabel>(d, "lblFJH")->text(), QStringLiteral("A1"));
        QCOMPARE(child<QLabel>(d, "lblFJLX")->text(), QStringLiteral("大厅"));
        auto *guests = child<QSpinBox>(d, "fedtGKRS");
        auto *note = child<QLineEdit>(d, "memKDBZ");
        auto *more = child<QCheckBox>(d, "chkZJXF");
        QCOMPARE(guests->value(), 1);
        QCOMPARE(guests->minimum(), 1);
        QCOMPARE(guests->maximum(), 9999);
        QCOMPARE(guests->accessibleName(), QStringLiteral("顾客人数："));
        QCOMPARE(note->accessibleName(), QStringLiteral("开单备注："));
        QVERIFY(more->isChecked());
        QCOMPARE(more->text(), QStringLiteral("增加消费"));
        QCOMPARE(child<QPushButton>(d, "btnKD")->text(), QStringLiteral("开单(&F3)"));
        QCOMPARE(child<QPushButton>(d, "btnKD")->accessibleName(), QStringLiteral("开单(F3)"));
        QCOMPARE(child<QPushButton>(d, "btnQX")->text(), QStringLiteral("取消(&C)"));
        auto *n1 = d.findChild<QAction *>(QStringLiteral("N1"));
        QVERIFY(n1);
        QCOMPARE(n1->shortcut(), QKeySequence(Qt::Key_F3));

        // The dialog must be exposed and active for the focus and key checks that follow to mean
        // anything.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QApplication::setActiveWindow(&d);
        QCOMPARE(QApplication::focusWidget(), guests);
        // Enter moves on: guests, note, the check box.
        QTest::keyClicks(guests, QStringLiteral("3"));
        QTest::keyClick(guests, Qt::Key_Return);
        // Typing 3 into the guest spin box and pressing Return sets the value to 3 and moves
        // focus; it does not open the bill.
        QCOMPARE(guests->value(), 3);
        QCOMPARE(QApplication::focusWidget(), note);
        QTest::keyClicks(note, QString(35, QLatin1Char('x')));
        // The note is capped at 30 characters both when typing and when pasting with insert().
        QCOMPARE(note->text().size(), 30);
        note->clear();
        note->insert(QString(35, QChar(u'备'))); // pasted
        QCOMPARE(note->text(), QString(30, QChar(u'备')));
        QTest::keyClick(note, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), more);
        QCOMPARE(billCount(app.db()), 1); // Enter opened nothing

        // A card without its room is not shown.
        TfrmKHKD lost(*app.ctx);
        // A card whose room is missing makes load return false and leaves the labels empty.
        QVERIFY(!lost.load(QStringLiteral("X001")));
        QCOMPARE(child<QLabel>(lost, "lblCZH")->text(), QString());
    }

    // Opening from the board claims the card (state 2) before the dialog appears, which the hook
    // records. The bill is then written with the application clock time, JZDH equal to the new
    // bill number, and the guest count and note copied to the card. Unticking 增加消费 keeps the
    // consumption dialog from opening.
    void openingFromTheBoardWritesTheBillAndTheCard() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        selectCard(w, QStringLiteral("A001"));
        int claimedState = -1, claimedIcon = -1;
        QStringList opened;
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() != QStringLiteral("TfrmKHKD"))
                return int(QDialog::Rejected);
            claimedState = stateOf(app.db(), QStringLiteral("A001"));
            claimedIcon = iconOf(w, QStringLiteral("A001"));
            child<QSpinBox>(d, "fedtGKRS")->setValue(3);
            // The single quotes check that the note is stored and logged verbatim.
            child<QLineEdit>(d, "memKDBZ")->setText(QStringLiteral("靠窗 'x'"));
            child<QCheckBox>(d, "chkZJXF")->setChecked(false);
            child<QPushButton>(d, "btnKD")->click();
            return d.result();
        });
        child<QToolButton>(w, "btnKHKD")->click();
        QCOMPARE(opened, QStringList{QStringLiteral("TfrmKHKD")});
        QCOMPARE(claimedState, 2); // claimed before the dialog
        QCOMPARE(claimedIcon, 2);
        QCOMPARE(app.prompts.texts(), QStringList{});
        QCOMPARE(
            app.db()
                .query(QStringLiteral("select KHConsumeSN,CardID,UserID,XFSPH,XFRH,ConsumeTime,JZBZ,JZDH,JZDHBZ "
                                      "from ConsumeMaster where XFSPH='A001'"))
                .rows,
            (QVector<QVector<QVariant>>{
                {QStringLiteral("202612010002"), QString(), QStringLiteral("admin"), QStringLiteral("A001"),
                 QStringLiteral("A1"), QStringLiteral("2026-12-01 10:00:00"), 0, QStringLiteral("202612010002"), 0}}));
        QCOMPARE(app.db()
                     .query(QStringLiteral("select SP_State,SP_RCSL,SP_SYSJ,BZ,KHConsumeSN from SPXX where "
                                           "SP_No='A001'"))
                     .rows,
                 (QVector<QVector<QVariant>>{{2, 3, QStringLiteral("2026-12-01 10:00:00"), QStringLiteral("靠窗 'x'"),
                                              QStringLiteral("202612010002")}}));
        // Exactly one OpLog row under PurviewID 1001 records the card, the room and the note.
        QCOMPARE(
            app.db().query(QStringLiteral("select PurviewID,Result,Description from OpLog where PurviewID=1001")).rows,
            (QVector<QVector<QVariant>>{{1001, QStringLiteral("成功"),
                                         QStringLiteral("客户开单。手牌号[A001]，房间号[A1]，开单备注[靠窗 'x']")}}));
        QCOMPARE(iconOf(w, QStringLiteral("A001")), 2);
        QCOMPARE(w.popupState(), board::popupRules(2));
    }

    void cancelledDialogFreesTheCard_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "btnQX";
        QTest::newRow("closed") << "";
    }
    // Both the 取消 button and a dialog closed without any button give back the board's claim: state
    // 0, no bill number, no log row, and the icon back to free.
    void cancelledDialogFreesTheCard() {
        QFETCH(QString, how);
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        selectCard(w, QStringLiteral("A001"));
        ModalHookGuard hook([&](QDialog &d) {
            if (!how.isEmpty())
                child<QPushButton>(d, how)->click();
            return int(QDialog::Rejected);
        });
        child<QToolButton>(w, "btnKHKD")->click();
        QCOMPARE(app.db().query(QStringLiteral("select SP_State,KHConsumeSN from SPXX where SP_No='A001'")).rows,
                 (QVector<QVector<QVariant>>{{0, QString()}}));
        QCOMPARE(billCount(app.db()), 1);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from OpLog where PurviewID=1001")).toInt(), 0);
        QCOMPARE(iconOf(w, QStringLiteral("A001")), 0);
        QCOMPARE(w.popupState(), board::popupRules(0));
        QCOMPARE(app.prompts.texts(), QStringList{});
    }

    void openingGoesOnToConsumption_data() {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<bool>("consumption");
        QTest::newRow("may enter consumption") << QList<int>{1001, 1002} << true;
        QTest::newRow("may only open") << QList<int>{1001} << false;
    }
    // Both operators may open bills (1001). Only 1002 lets the flow go on to the consumption
    // dialog; without it the kNoConsumptionText prompt is shown instead, but the bill stays open
    // in both cases.
    void openingGoesOnToConsumption() {
        QFETCH(QList<int>, codes);
        QFETCH(bool, consumption);
        TestApp app;
        fixture(app.db());
        app.addOperator(QStringLiteral("f1"), QStringLiteral("pw"), codes);
        app.loginAs(QStringLiteral("f1"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        selectCard(w, QStringLiteral("A001"));
        QStringList opened;
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() == QStringLiteral("TfrmKHKD"))
                child<QPushButton>(d, "btnKD")->click(); // 增加消费 is ticked
            return d.result();
        });
        child<QToolButton>(w, "btnKHKD")->click();
        QCOMPARE(opened.first(), QStringLiteral("TfrmKHKD"));
        QCOMPARE(consumptionReached(opened, app.prompts), consumption);
        QCOMPARE(app.prompts.texts().contains(kNoConsumptionText), !consumption);
        QCOMPARE(app.db().scalar(QStringLiteral("select KHConsumeSN from SPXX where SP_No='A001'")).toString(),
                 QStringLiteral("202612010002"));
        QCOMPARE(stateOf(app.db(), QStringLiteral("A001")), 2);
    }

    void f3Opens() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        // OpenBillDialog is called without the board, so the test sets the claimed state that the
        // board would have set first.
        app.db().exec(QStringLiteral("update SPXX set SP_State=2 where SP_No='A001'")); // the board's claim
        ModalHookGuard hook([&](QDialog &d) {
            if (d.objectName() != QStringLiteral("TfrmKHKD"))
                return int(QDialog::Rejected);
            child<QCheckBox>(d, "chkZJXF")->setChecked(false);
            d.show();
            QApplication::setActiveWindow(&d);
            // F3, through action N1, opens the bill just like btnKD.
            QTest::keyClick(&d, Qt::Key_F3);
            return d.result();
        });
        // OpenBillDialog returns the dialog's result code; Accepted here means the bill was
        // written.
        QCOMPARE(OpenBillDialog(*app.ctx, QStringLiteral("A001"), nullptr), int(QDialog::Accepted));
        QCOMPARE(app.db().scalar(QStringLiteral("select KHConsumeSN from SPXX where SP_No='A001'")).toString(),
                 QStringLiteral("202612010002"));
    }

    // Another workstation takes the card while the dialog is open: the refusal is shown, the
    // dialog stays, nothing is written, and closing it leaves the other desk's card alone.
    void cardTakenMeanwhile() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        selectCard(w, QStringLiteral("A001"));
        bool stayedOpen = false;
        ModalHookGuard hook([&](QDialog &d) {
            // A second connection stands in for the other desk, so the dialog's recheck sees the
            // card consuming under another bill number.
            auto other = app.connectAgain();
            other->exec(QStringLiteral("update SPXX set SP_State=1,KHConsumeSN='202612019999' where SP_No='A001'"));
            child<QPushButton>(d, "btnKD")->click();
            // The dialog is still not accepted after btnKD, which is how the test knows it stayed
            // open.
            stayedOpen = d.result() != QDialog::Accepted;
            return int(QDialog::Rejected);
        });
        child<QToolButton>(w, "btnKHKD")->click();
        QVERIFY(stayedOpen);
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("该手牌已被占用!")});
        // No bill is added, the other desk's state and bill number survive the close, and the
        // board icon shows it as consuming.
        QCOMPARE(billCount(app.db()), 1);
        QCOMPARE(app.db().query(QStringLiteral("select SP_State,KHConsumeSN from SPXX where SP_No='A001'")).rows,
                 (QVector<QVector<QVariant>>{{1, QStringLiteral("202612019999")}}));
        QCOMPARE(iconOf(w, QStringLiteral("A001")), 1);
    }

    // A card whose room is gone cannot be opened; the board's claim is given back.
    void cardWithoutRoom() {
        // Without a room the board shows the prompt and never opens the dialog, and card X001 ends
        // up free again.
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        selectCard(w, QStringLiteral("X001"));
        QStringList opened;
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        child<QToolButton>(w, "btnKHKD")->click();
        QCOMPARE(opened, QStringList{});
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("没有查到该手牌的相关信息!")});
        QCOMPARE(stateOf(app.db(), QStringLiteral("X001")), 0);
        QCOMPARE(iconOf(w, QStringLiteral("X001")), 0);
    }

    void quickOpenBillOnTheExpectedState_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("free card") << "A001" << 0 << QString();
        QTest::newRow("reserved guest arrives") << "B001" << 3 << QString();
        QTest::newRow("reserved, opened as free") << "B001" << 0 << QStringLiteral("该手牌已被预定!");
        QTest::newRow("consuming") << "A002" << 0 << QStringLiteral("该手牌已被占用!");
        QTest::newRow("room gone") << "X001" << 0 << QStringLiteral("没有查到该手牌的相关信息!");
    }
    // QuickOpenBill opens only when the card's state matches expected. A reserved B001 opens with
    // 3 but is refused with 0, while a consuming card and a card without a room are refused.
    // Operator f1 lacks 1002, so every success also shows the kNoConsumptionText prompt.
    void quickOpenBillOnTheExpectedState() {
        QFETCH(QString, card);
        QFETCH(int, expected);
        QFETCH(QString, refusal);
        TestApp app;
        fixture(app.db());
        app.addOperator(QStringLiteral("f1"), QStringLiteral("pw"), {1001});
        app.loginAs(QStringLiteral("f1"));
        // A snapshot taken before the call lets a refusal be checked as leaving the row exactly
        // unchanged.
        const QVector<QVector<QVariant>> before =
            app.db()
                .query(QStringLiteral("select SP_State,KHConsumeSN from SPXX where SP_No=:no"),
                       {{QStringLiteral(":no"), card}})
                .rows;
        const bool opened = QuickOpenBill(*app.ctx, card, nullptr, expected);
        QCOMPARE(opened, refusal.isEmpty());
        if (opened) {
            QCOMPARE(app.prompts.texts(), QStringList{kNoConsumptionText});
            // A quick open always records one guest and an empty note, and it replaces B001's
            // YD001 with the new bill number.
            QCOMPARE(app.db()
                         .query(QStringLiteral("select SP_State,SP_RCSL,BZ,KHConsumeSN from SPXX where SP_No=:no"),
                                {{QStringLiteral(":no"), card}})
                         .rows,
                     (QVector<QVector<QVariant>>{{2, 1, QString(), QStringLiteral("202612010002")}}));
        } else {
            QCOMPARE(app.prompts.texts(), QStringList{refusal});
            QCOMPARE(billCount(app.db()), 1);
            QCOMPARE(app.db()
                         .query(QStringLiteral("select SP_State,KHConsumeSN from SPXX where SP_No=:no"),
                                {{QStringLiteral(":no"), card}})
                         .rows,
                     before);
        }
    }
};

QTEST_MAIN(TestOpenBill)
#include "tst_khkd.moc"
