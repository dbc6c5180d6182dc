#include "testsupport.h"

#include "app/database.h"
#include "app/login.h"
#include "app/navigation.h"
#include "app/uM_MHTSZ.h"
#include "app/uM_MQTXF.h"
#include "app/uTarvelxyMain.h"
#include "app/uxt_checkuser.h"
#include "frontdesk/boardmodels.h"
#include "frontdesk/uKHYD.h"
#include "schema/schema.h"
#include "system/backup.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

const QString kPwd = QStringLiteral("pw");

// The clock stands at 10:00. A001 free; A002 consuming (one placed line); A003 opened with an
// empty bill; B001 reserved for 12:00.
void fixture(Database &db) {
    db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('A1','大厅'),('B2','包间')"));
    db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No,SP_State,SP_RCSL,KHConsumeSN) values"
                           "('A001','普通','A1',0,0,''),('A002','普通','A1',1,1,'202612010001'),"
                           "('A003','普通','A1',2,1,'202612010002'),('B001','贵宾','B2',3,2,'20261201001')"));
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,UserID,XFSPH,XFRH,ConsumeTime,JZBZ,JZDH) values"
                           "('202612010001','full','A002','A1','2026-12-01 09:10:00',0,'202612010001'),"
                           "('202612010002','full','A003','A1','2026-12-01 09:20:00',0,'202612010002')"));
    db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Unit,Price,Num,Cost,Rebate,RealPay,"
                           "XDFlg,PrintFlg,ItemFlag) values('202612010001','茶水','壶',1500,1,1500,100,1500,1,1,0)"));
    db.exec(QStringLiteral("insert into ydxxb(ydbh,ydr,ydrq,ydsj,yqsj,ydzt,fjbh,spbh) values"
                           "('20261201001','王先生','2026-12-01','12:00:00',15,0,'B2','B001')"));
}

QList<int> allCodes() {
    QList<int> all;
    for (const auto &c : navigation::frontDeskCodes())
        all << c.code;
    for (const auto &t : navigation::backOfficeTiles())
        all << t.code;
    return all;
}

// Every row of every table: a refused action leaves it exactly as it was.
QString snapshot(Database &db) {
    QStringList out;
    for (const QString &table : db.tables()) {
        QStringList rows;
        for (const auto &row : db.query(QStringLiteral("select * from ") + table).rows) {
            QStringList cells;
            for (const QVariant &v : row)
                cells << v.toString();
            rows << table + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
        rows.sort();
        out << rows;
    }
    return out.join(QLatin1Char('\n'));
}

QAction *namedAction(const QList<QAction *> &actions, const QString &name) {
    for (QAction *a : actions)
        if (a->objectName() == name)
            return a;
    qFatal("no menu item %s", qPrintable(name));
}

void selectCard(TfrmM_MQTXF &board, const QString &no) {
    const int row = board.cards()->rowOf(no);
    if (row < 0)
        qFatal("card %s not on the board", qPrintable(no));
    child<QListView>(board, "lstSP")->setCurrentIndex(board.cards()->index(row));
}

void activate(QWidget &w) {
    w.show();
    QApplication::setActiveWindow(&w);
}

// A mnemonic clicks its button after a short press: wait for the click before looking.
void keys(QWidget &w, const QKeySequence &sequence) {
    const QKeyCombination k = sequence[0];
    QTest::keyClick(&w, k.key(), k.keyboardModifiers());
    QTest::qWait(150);
}

// Reaches an action of the board by one path: "click" (its toolbar item), "key" (the item's
// Alt shortcut, pressed on the main window), "popup" (the hand-card menu item), "dclick" /
// "enter" on the selected card, "quick" (the quick-open box with the card's number).
void fireOnBoard(QWidget &top, TfrmM_MQTXF &board, const QString &path, const QString &target, const QString &card) {
    auto *list = child<QListView>(board, "lstSP");
    if (path == QLatin1String("click")) {
        QTest::mouseClick(child<QToolButton>(board, target), Qt::LeftButton);
    } else if (path == QLatin1String("key")) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(child<QToolButton>(board, target)->text());
        QVERIFY(!mnemonic.isEmpty());
        keys(top, mnemonic);
    } else if (path == QLatin1String("popup")) {
        namedAction(board.cardMenu()->actions(), target)->trigger();
    } else if (path == QLatin1String("dclick")) {
        const QRect r = list->visualRect(board.cards()->index(board.cards()->rowOf(card)));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    } else if (path == QLatin1String("enter")) {
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
    } else if (path == QLatin1String("quick")) {
        auto *quick = child<QLineEdit>(board, "edtKSKD");
        quick->setText(card);
        QTest::keyClick(quick, Qt::Key_Return);
    } else {
        qFatal("unknown path %s", qPrintable(path));
    }
}

// A tile by "click" or by the keyboard ("key": focused, Space), on its own tab.
void fireTile(TfrmM_MHTSZ &page, const QString &path, const QString &target) {
    auto *tile = child<QToolButton>(page, target);
    for (QWidget *p = tile->parentWidget(); p; p = p->parentWidget())
        if (page.pages()->indexOf(p) >= 0)
            page.pages()->setCurrentWidget(p);
    if (path == QLatin1String("click")) {
        QTest::mouseClick(tile, Qt::LeftButton);
    } else {
        tile->setFocus();
        QTest::keyClick(tile, Qt::Key_Space);
    }
}

// In the reservation window: "click" a button, "key" a menu item's function key, "popup" the
// menu item.
void fireInReservation(TfrmKHYD &w, const QString &path, const QString &target) {
    if (path == QLatin1String("click"))
        QTest::mouseClick(child<QPushButton>(w, target), Qt::LeftButton);
    else if (path == QLatin1String("key"))
        keys(w, namedAction(w.actions(), target)->shortcut());
    else
        namedAction(w.actions(), target)->trigger();
}

// Whether the control a path goes through is usable for the operator logged in: the button, or
// the menu item (of menu, or of the window itself).
bool usable(QWidget &surface, const QString &target, QMenu *menu) {
    if (target.isEmpty())
        return true; // a double-click, Enter or the quick-open box: the action says why it refuses
    if (auto *b = surface.findChild<QAbstractButton *>(target))
        return b->isEnabled();
    QAction *a = namedAction(menu ? menu->actions() : surface.actions(), target);
    return a->isVisible() && a->isEnabled();
}

} // namespace

class TestPermissionGates : public QObject {
    Q_OBJECT
private slots:
    // Every front-desk and back-office action, by every path that reaches it, for an operator
    // who lacks its code. First on pages built for an operator who held every code (the
    // controls still enabled: the action itself refuses, with the message, and writes nothing);
    // then on the pages built anew for him at his login (the control disabled or hidden, and
    // still nothing written and no window opened).
    void refusedOnEveryPath_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("surface"); // board, reservation, back
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("card");
        struct Row {
            int code;
            const char *surface, *path, *target, *card;
        };
        static const Row rows[] = {
            {1001, "board", "click", "btnKHKD", "A001"},
            {1001, "board", "key", "btnKHKD", "A001"},
            {1001, "board", "popup", "pmKHKD", "A001"},
            {1001, "board", "dclick", "", "A001"},
            {1001, "board", "enter", "", "A001"},
            {1001, "board", "quick", "", "A001"},
            {1002, "board", "click", "btnKHXF", "A002"},
            {1002, "board", "key", "btnKHXF", "A002"},
            {1002, "board", "popup", "pmXF", "A003"},
            {1002, "board", "dclick", "", "A002"},
            {1002, "board", "enter", "", "A003"},
            {1003, "board", "click", "btnKHJZ", "A002"},
            {1003, "board", "key", "btnKHJZ", "A002"},
            {1003, "board", "popup", "pmJZ", "A002"},
            {1004, "board", "click", "btnKHYD", "A001"},
            {1004, "board", "key", "btnKHYD", "B001"},
            {1004, "board", "popup", "pmYD", "A001"},
            {1004, "board", "dclick", "", "B001"},
            {1004, "board", "enter", "", "B001"},
            {1005, "board", "popup", "pmBD", "A002"},
            {1006, "board", "popup", "pmCD", "A002"},
            {1007, "board", "click", "btnFSDX", ""},
            {1007, "board", "key", "btnFSDX", ""},
            {1010, "board", "popup", "pmQLCZ", "A003"},
            {1011, "board", "click", "btnJJB", ""},
            {1011, "board", "key", "btnJJB", ""},
            {1012, "board", "click", "tbitemGZFK", ""},
            {1012, "board", "key", "tbitemGZFK", ""},
            {1012, "board", "popup", "pmGZFK", "A002"},
            {1013, "board", "click", "tbitemCXCWXF", ""},
            {1013, "board", "key", "tbitemCXCWXF", ""},
            {1013, "board", "popup", "pmCZ", "A002"},
            {1014, "board", "click", "tbitemJFTH", ""},
            {1014, "board", "key", "tbitemJFTH", ""},
            {1014, "board", "popup", "pmJFDH", "A002"},
            {1015, "board", "click", "tbitemHYKCX", ""},
            {1015, "board", "key", "tbitemHYKCX", ""},
            // In the reservation window of B001: changing and cancelling 1004, the bill 1001.
            {1004, "reservation", "click", "btnYD", "B001"},
            {1004, "reservation", "key", "mnuYD", "B001"},
            {1004, "reservation", "popup", "mnuYD", "B001"},
            {1004, "reservation", "click", "btnQXYD", "B001"},
            {1004, "reservation", "key", "mnuQXYD", "B001"},
            {1004, "reservation", "popup", "mnuQXYD", "B001"},
            {1001, "reservation", "click", "btnKDXF", "B001"},
            {1001, "reservation", "key", "mnuKD", "B001"},
            {1001, "reservation", "popup", "mnuKD", "B001"},
        };
        for (const Row &r : rows)
            QTest::addRow("%d %s %s %s %s", r.code, r.surface, r.path, r.target, r.card)
                << r.code << QString::fromLatin1(r.surface) << QString::fromLatin1(r.path)
                << QString::fromLatin1(r.target) << QString::fromLatin1(r.card);
        for (const navigation::Tile &t : navigation::backOfficeTiles())
            QTest::addRow("%d back click,key %s", t.code, qPrintable(t.objectName))
                << t.code << QStringLiteral("back") << QStringLiteral("click,key") << t.objectName << QString();
    }
    void refusedOnEveryPath() {
        QFETCH(int, code);
        QFETCH(QString, surface);
        QFETCH(QString, path);
        QFETCH(QString, target);
        QFETCH(QString, card);
        TestApp app;
        fixture(app.db());
        app.ctx->settings.stockKeeping = true; // the stock query tile is then gated by its code alone
        QList<int> lacking = allCodes();
        lacking.removeAll(code);
        app.addOperator(QStringLiteral("full"), kPwd, allCodes());
        app.addOperator(QStringLiteral("lack"), kPwd, lacking);
        app.loginAs(QStringLiteral("full"));
        QStringList opened;
        ModalHookGuard hook;
        const QString refusal = navigation::noPermissionText(code);
        const bool isBoard = surface == QLatin1String("board");

        if (surface == QLatin1String("reservation")) {
            // Built for "full", then "lack" logs in: the buttons are still enabled.
            {
                TfrmKHYD w(*app.ctx);
                QVERIFY(w.load(card));
                activate(w);
                QVERIFY(login::confirm(*app.ctx, QStringLiteral("lack"), kPwd));
                const QString before = snapshot(app.db());
                app.prompts.clear();
                QVERIFY(usable(w, target, nullptr));
                fireInReservation(w, path, target);
                QCOMPARE(app.prompts.texts(), QStringList{refusal});
                QVERIFY(w.isVisible());
                QCOMPARE(snapshot(app.db()), before);
                w.reject();
            }
            // Reached from the board by "lack": 预订 (without 1001) or 客户开单 (without 1004).
            TfrmM_MQTXF board(*app.ctx);
            board.ApplyPermissions();
            const QString before = snapshot(app.db());
            app.prompts.clear();
            bool wasUsable = true;
            hook.set([&](QDialog &d) {
                opened << d.objectName();
                auto &w = dynamic_cast<TfrmKHYD &>(d);
                activate(w);
                wasUsable = usable(w, target, nullptr);
                fireInReservation(w, path, target);
                return int(QDialog::Rejected);
            });
            selectCard(board, card);
            child<QToolButton>(board, code == 1001 ? "btnKHYD" : "btnKHKD")->click();
            QCOMPARE(opened, QStringList{QStringLiteral("TfrmKHYD")});
            QVERIFY(!wasUsable);
            QCOMPARE(app.prompts.texts(), QStringList{});
            QCOMPARE(snapshot(app.db()), before);
            return;
        }

        TfrmTarvelxyMain w(*app.ctx);
        w.resize(1400, 900);
        activate(w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        hook.set([&](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        for (const bool rebuilt : {false, true}) {
            // "full" starts at the board; the back office is his page before "lack" logs in, and
            // "lack"'s own page once it is built for him.
            if (!rebuilt) {
                if (!isBoard)
                    w.switchMode();
                QVERIFY(login::confirm(*app.ctx, QStringLiteral("lack"), kPwd));
            } else {
                w.relogged(); // what a handover's or a restore's login ends in
                QCOMPARE(w.mode(), int(navigation::FrontDesk));
                if (!isBoard)
                    w.switchMode();
            }
            QVERIFY(isBoard ? w.frontDesk() && w.frontDesk()->isVisible() : w.backOffice()->isVisible());
            if (isBoard && !card.isEmpty())
                selectCard(*w.frontDesk(), card);
            QWidget &page = isBoard ? static_cast<QWidget &>(*w.frontDesk()) : *w.backOffice();
            const bool controlUsable = usable(page, target, isBoard ? w.frontDesk()->cardMenu() : nullptr);
            const bool direct =
                path == QLatin1String("dclick") || path == QLatin1String("enter") || path == QLatin1String("quick");
            QCOMPARE(controlUsable, !rebuilt || direct);
            // A tile is tried by the mouse and by the keyboard in turn.
            for (const QString &way : path.split(QLatin1Char(','))) {
                const QString before = snapshot(app.db());
                app.prompts.clear();
                opened.clear();
                // A hidden pop-up item cannot be chosen: nothing to press.
                if (!(rebuilt && way == QLatin1String("popup"))) {
                    if (isBoard)
                        fireOnBoard(w, *w.frontDesk(), way, target, card);
                    else
                        fireTile(*w.backOffice(), way, target);
                }
                const bool told = !rebuilt || direct;
                QCOMPARE(app.prompts.texts(), told ? QStringList{refusal} : QStringList{});
                QCOMPARE(opened, QStringList{});
                QCOMPARE(snapshot(app.db()), before);
            }
        }
    }

    // After a handover the next operator gets his own working area: nothing of the board the
    // previous cashier left behind answers a click or Alt+Z.
    void handoverGivesTheNextOperatorHisOwnPage_data() {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("mode");
        QTest::newRow("no codes") << QList<int>{} << int(navigation::None);
        QTest::newRow("back office only") << QList<int>{2014} << int(navigation::BackOffice);
        QTest::newRow("front desk without checkout") << QList<int>{1002} << int(navigation::FrontDesk);
    }
    void handoverGivesTheNextOperatorHisOwnPage() {
        QFETCH(QList<int>, codes);
        QFETCH(int, mode);
        TestApp app;
        fixture(app.db());
        app.addOperator(QStringLiteral("next"), kPwd, codes);
        app.loginAs(QStringLiteral("qt001"));
        TfrmTarvelxyMain w(*app.ctx);
        w.resize(1400, 900);
        activate(w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QStringList opened;
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() == QLatin1String("TfrmRelogin")) {
                child<QLineEdit>(d, "edtYZ")->setText(schema::initialFrontDeskPassword());
                QTest::mouseClick(child<QPushButton>(d, "btnOK"), Qt::LeftButton);
                return d.result();
            }
            if (d.objectName() == QLatin1String("TfrmK_YHDL")) {
                child<QComboBox>(d, "comboUserID")->setEditText(QStringLiteral("next"));
                child<QLineEdit>(d, "fedtKL")->setText(kPwd);
                QTest::mouseClick(child<QPushButton>(d, "ImgOk"), Qt::LeftButton);
                return d.result();
            }
            return int(QDialog::Rejected);
        });
        selectCard(*w.frontDesk(), QStringLiteral("A002"));
        child<QToolButton>(*w.frontDesk(), "btnJJB")->click();
        QCOMPARE(app.ctx->operatorId, QStringLiteral("next"));
        // The working area is built for him once the event loop runs.
        QTRY_COMPARE(child<QLabel>(w, "lblczy")->text(), QStringLiteral("当前用户:next名"));
        QCOMPARE(w.mode(), mode);
        QCOMPARE(opened, (QStringList{QStringLiteral("TfrmRelogin"), QStringLiteral("TfrmK_YHDL")}));
        if (mode == navigation::FrontDesk) {
            QVERIFY(w.frontDesk());
            QVERIFY(!child<QToolButton>(*w.frontDesk(), "btnKHJZ")->isEnabled());
            QVERIFY(child<QToolButton>(*w.frontDesk(), "btnKHXF")->isEnabled());
            selectCard(*w.frontDesk(), QStringLiteral("A002"));
        } else {
            QVERIFY(!w.frontDesk()); // the previous cashier's board is gone
        }
        QCOMPARE(w.backOffice() != nullptr, mode == navigation::BackOffice);
        QCOMPARE(child<QLabel>(w, "lblWorkArea")->isVisible(), mode == navigation::None);

        const QString before = snapshot(app.db());
        opened.clear();
        app.prompts.clear();
        activate(w);
        keys(w, QKeySequence(Qt::ALT | Qt::Key_Z));
        QCOMPARE(opened, QStringList{});
        QCOMPARE(app.prompts.texts(), QStringList{});
        QCOMPARE(snapshot(app.db()), before);
    }

    // The board behind the back-office page is hidden and takes no shortcut; shown again, it does.
    void hiddenBoardTakesNoShortcut() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmTarvelxyMain w(*app.ctx);
        w.resize(1400, 900);
        activate(w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.mode(), int(navigation::BackOffice));
        w.switchMode();
        TfrmM_MQTXF *board = w.frontDesk();
        selectCard(*board, QStringLiteral("A002"));
        w.switchMode();
        QCOMPARE(w.frontDesk(), board); // kept, behind the page
        QVERIFY(!board->isVisible());
        QStringList opened;
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        keys(w, QKeySequence(Qt::ALT | Qt::Key_Z));
        QCOMPARE(opened, QStringList{});

        w.switchMode();
        selectCard(*w.frontDesk(), QStringLiteral("A002"));
        activate(w);
        keys(w, QKeySequence(Qt::ALT | Qt::Key_Z));
        QCOMPARE(opened, QStringList{QStringLiteral("Tfrmxf_KXFJZ")});
    }

    // The switch works only for an operator it is offered to.
    void switchOnlyWhenOffered() {
        TestApp app;
        app.addOperator(QStringLiteral("f1"), kPwd, {1001});
        app.loginAs(QStringLiteral("f1"));
        TfrmTarvelxyMain w(*app.ctx);
        QVERIFY(!w.switchAction()->isVisible());
        w.switchAction()->trigger();
        QCOMPARE(w.mode(), int(navigation::FrontDesk));
        QVERIFY(!w.backOffice());
    }

    // After a restore the operator who logs in works with his own rights as the restored data
    // holds them: the page of the administrator who restored is gone.
    void restoreLoginAppliesTheRestoredRights() {
        TestApp app;
        app.addOperator(QStringLiteral("b1"), kPwd, {2014});
        app.loginAs(QStringLiteral("admin"));
        const QString file = app.dir.filePath(QStringLiteral("b.dat"));
        QVERIFY(backup::backup(*app.ctx, file, [](const QString &) { return true; }).ok);
        TfrmTarvelxyMain w(*app.ctx);
        w.show();
        ModalHookGuard hook([&](QDialog &d) {
            if (d.objectName() == QLatin1String("Tfrmxt_dataBackup")) {
                child<QRadioButton>(d, "fradiobtnRestore")->setChecked(true);
                child<QLineEdit>(d, "fedtFileName")->setText(file);
                QTest::mouseClick(child<QPushButton>(d, "fbtnOk"), Qt::LeftButton);
                return d.result();
            }
            if (d.objectName() == QLatin1String("TfrmK_YHDL")) {
                child<QComboBox>(d, "comboUserID")->setEditText(QStringLiteral("b1"));
                child<QLineEdit>(d, "fedtKL")->setText(kPwd);
                QTest::mouseClick(child<QPushButton>(d, "ImgOk"), Qt::LeftButton);
                return d.result();
            }
            // The administrator prompt before the restore.
            auto &check = dynamic_cast<Tfrmxt_checkuser &>(d);
            check.passwordEdit()->setText(schema::initialAdminPassword());
            check.ok();
            return check.result();
        });
        child<QToolButton>(*w.backOffice(), "imgXT_SJBFHF")->click();
        QCOMPARE(app.ctx->operatorId, QStringLiteral("b1"));
        // The page is built anew once the event loop runs.
        QTRY_VERIFY(!child<QToolButton>(*w.backOffice(), "imgXT_SJBFHF")->isEnabled());
        QCOMPARE(app.ctx->permissions, QStringList{QStringLiteral("2014")});
        QVERIFY(!w.frontDesk());
        QVERIFY(!w.switchAction()->isVisible());
        for (const navigation::Tile &t : navigation::backOfficeTiles())
            QCOMPARE(child<QToolButton>(*w.backOffice(), t.objectName)->isEnabled(), t.code == 2014);
    }

    // An operator with 1001 alone turns a reservation into a bill (F3) but cannot change or
    // cancel it; one with 1004 alone cancels it (F4) but cannot open the bill.
    void reservationWindowByRight_data() {
        QTest::addColumn<int>("code");
        QTest::newRow("1001 only") << 1001;
        QTest::newRow("1004 only") << 1004;
    }
    void reservationWindowByRight() {
        QFETCH(int, code);
        TestApp app;
        fixture(app.db());
        app.addOperator(QStringLiteral("op"), kPwd, {code});
        app.loginAs(QStringLiteral("op"));
        TfrmM_MQTXF board(*app.ctx);
        board.ApplyPermissions();
        QStringList opened;
        QList<bool> enabled; // 开单消费, 取消预订, 修改
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() != QLatin1String("TfrmKHYD"))
                return int(QDialog::Rejected);
            activate(d);
            enabled = {child<QPushButton>(d, "btnKDXF")->isEnabled(), child<QPushButton>(d, "btnQXYD")->isEnabled(),
                       child<QPushButton>(d, "btnYD")->isEnabled()};
            keys(d, QKeySequence(code == 1001 ? Qt::Key_F3 : Qt::Key_F4));
            return d.result();
        });
        selectCard(board, QStringLiteral("B001"));
        child<QToolButton>(board, code == 1001 ? "btnKHKD" : "btnKHYD")->click();
        QCOMPARE(opened, QStringList{QStringLiteral("TfrmKHYD")});
        QCOMPARE(enabled, code == 1001 ? (QList<bool>{true, false, false}) : (QList<bool>{false, true, true}));
        const int ydzt = app.db().scalar(QStringLiteral("select ydzt from ydxxb")).toInt();
        const int state = app.db().scalar(QStringLiteral("select SP_State from SPXX where SP_No='B001'")).toInt();
        if (code == 1001) {
            // The bill is opened; consumption needs 1002, which he lacks.
            QCOMPARE(app.prompts.texts(),
                     (QStringList{QStringLiteral("确认开单消费?"),
                                  QStringLiteral("开单成功！您没有消费下单的权限，不能进入消费。")}));
            QCOMPARE(ydzt, 4);
            QCOMPARE(state, 2);
        } else {
            QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("确定要取消预订吗?")});
            QCOMPARE(ydzt, 1);
            QCOMPARE(state, 0);
        }
    }
};

QTEST_MAIN(TestPermissionGates)
#include "tst_permissiongates.moc"
