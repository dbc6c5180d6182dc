/*
 * Exercises the TfrmM_MQTXF board through Qt Test. Each test builds its own TestApp, usually loads
 * the fixture, logs in, and only then constructs the window, because rows added after construction
 * appear only after 刷新 or a re-read. Actions reach the window through toolbar buttons, the card
 * pop-up's actions, key and mouse events, or direct calls such as CancelKDCZ, UpdateSPZT and
 * reservationTick. Effects are checked in three places: the messages captured by the recording
 * prompts, the object names of modal dialogs caught by ModalHookGuard (which rejects them or
 * drives them), and the SPXX, ConsumeMaster and ydxxb rows compared with the model's StateRole.
 * ApplyPermissions is called before any check of which items are enabled or visible.
 */
#include "testsupport.h"

#include "app/uM_MQTXF.h"
#include "common/datagrid.h"
#include "frontdesk/boardmodels.h"
#include "frontdesk/uxf_KHKD.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

namespace {

// Two rooms and a card in every state: A001 free, A002 consuming with four lines, A003 opened
// with an empty bill, A004 consuming without a bill number, A005 opened on a bill that has a line,
// B001 reserved and overdue at 10:00, B002 in a state the board does not know, B003 reserved and
// not yet due.
void fixture(Database &db) {
    // roomAndStateFilters expects A1 (大厅) at row 0 and B2 (包间) at row 1 of the room list, and
    // picks rooms by those indexes.
    db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('A1','大厅'),('B2','包间')"));
    // The reserved cards carry their reservation number (YD001, YD002) in KHConsumeSN, and the
    // consuming and opened cards carry their bill number. A004's empty number is what buttonChecks
    // uses for the 没有对应的单据号 refusal.
    db.exec(QStringLiteral(
        "insert into SPXX(SP_No,SP_Name,R_No,SP_State,KHConsumeSN) values"
        "('A001','普通','A1',0,''),('A002','普通','A1',1,'202612010001'),('A003','普通','A1',2,'202612010002'),"
        "('A004','普通','A1',1,''),('A005','普通','A1',2,'202612010003'),('B001','贵宾','B2',3,'YD001'),"
        "('B002','贵宾','B2',7,''),('B003','贵宾','B2',3,'YD002')"));
    // Each bill's JZDH equals its KHConsumeSN. quickOpenOpensAndGoesOnToConsumption expects a new
    // bill to follow that pattern, numbered one past the highest here (202612010004). ConsumeTime
    // is what the grid's 消费时间 column shows for every line of the bill.
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,XFSPH,XFRH,ConsumeTime,JZBZ,JZDH) values"
                           "('202612010001','A002','A1','2026-12-01 09:10:00',0,'202612010001'),"
                           "('202612010002','A003','A1','2026-12-01 09:20:00',0,'202612010002'),"
                           "('202612010003','A005','A1','2026-12-01 09:30:00',0,'202612010003')"));
    // Amounts are stored in hundredths: Price 1500 shows as 15.00 and Cost 3000 as 30.00 in
    // billLinesOfTheSelectedCard. A002's rows each cover one flag combination: 茶水 has zero
    // discount and zero paid, 搓澡 has ItemFlag 1, 毛巾 has PrintFlg 0 and XDFlg 0, 果盘 has zero paid
    // with ItemFlag 1 and PrintFlg 0, and 足疗 has none of these. A005's single line is what makes
    // its opened bill non-empty.
    db.exec(QStringLiteral(
        "insert into ConsumeDetail(KHConsumeSN,ConItemName,Unit,Price,Num,Cost,Rebate,RealPay,XDFlg,PrintFlg,"
        "ItemFlag) values"
        "('202612010001','茶水','壶',1500,2,3000,0,0,1,1,0),"
        "('202612010001','搓澡','次',3000,1,3000,100,3000,1,1,1),"
        "('202612010001','毛巾','条',500,1,500,100,500,0,0,0),"
        "('202612010001','果盘','份',2000,1,2000,0,0,1,0,1),"
        "('202612010001','足疗','次',8800,1,8800,90,7920,1,1,0),"
        "('202612010003','香烟','包',2500,1,2500,100,2500,0,0,0)"));
    // ydsj plus yqsj minutes gives each deadline: YD001 is 09:00 + 30 = 09:30, YD002 is 09:45 + 30
    // = 10:15. ydzt starts at 0; the watch tests expect 3 after clearing and 2 after keeping, and
    // the arrival test expects 4.
    db.exec(QStringLiteral("insert into ydxxb(ydbh,ydrq,ydsj,yqsj,ydzt,spbh) values"
                           "('YD001','2026-12-01','09:00:00',30,0,'B001'),"
                           "('YD002','2026-12-01','09:45:00',30,0,'B003')"));
}

// Lists card numbers in model row order, so the result reflects whatever room and state filters
// are currently applied.
QStringList cardNumbers(TfrmM_MQTXF &w) {
    QStringList out;
    for (int r = 0; r < w.cards()->rowCount(); ++r)
        out << w.cards()->card(r).no;
    return out;
}

// Selects through the list view's current index, so the window reacts as it would to a user
// (caption, bill grid, pop-up state). A card hidden by the filters has no row and fails the check.
void selectCard(TfrmM_MQTXF &w, const QString &no) {
    auto *list = child<QListView>(w, "lstSP");
    const int row = w.cards()->rowOf(no);
    QVERIFY2(row >= 0, qPrintable(no));
    list->setCurrentIndex(w.cards()->index(row));
}

// Finds the action by object name among the card pop-up's actions. An unknown name ends the whole
// run through qFatal instead of failing a single test.
QAction *popupAction(TfrmM_MQTXF &w, const QString &name) {
    for (QAction *a : w.cardMenu()->actions())
        if (a->objectName() == name)
            return a;
    qFatal("no pop-up item %s", qPrintable(name));
}

// Reads SP_State straight from the database, so tests can compare the stored state with what the
// model paints (see iconOf).
int stateOf(Database &db, const QString &no) {
    return db.scalar(QStringLiteral("select SP_State from SPXX where SP_No=:no"), {{QStringLiteral(":no"), no}})
        .toInt();
}

// Returns the StateRole the card model reports for the card's row, which is the value that chooses
// the card's picture.
int iconOf(TfrmM_MQTXF &w, const QString &no) {
    return w.cards()->data(w.cards()->index(w.cards()->rowOf(no)), HandCardModel::StateRole).toInt();
}

// Presses a toolbar item, a pop-up item (pm...), or runs 清理手牌 whatever the pop-up allows.
void press(TfrmM_MQTXF &w, const QString &item) {
    // CancelKDCZ is called as a method rather than through pmQLCZ, so its own checks run even
    // where the pop-up item would be disabled. Names starting with pm go to pop-up actions;
    // anything else is clicked as a toolbar button.
    if (item == QStringLiteral("CancelKDCZ"))
        w.CancelKDCZ();
    else if (item.startsWith(QStringLiteral("pm")))
        popupAction(w, item)->trigger();
    else
        child<QToolButton>(w, item)->click();
}

// Whether the consumption window was reached.
bool consumptionReached(const QStringList &opened, const RecordingPrompts &) {
    // The prompts argument is not read; only the recorded dialog names decide.
    return opened.contains(QStringLiteral("Tfrmxf_KXF"));
}

// Answers every question and records whether the watch's timer was running while it asked.
class WatchPrompts : public RecordingPrompts {
public:
    // Set by the test to the window's reservationTimer before any tick; while it is null, every
    // question records false.
    QTimer *timer = nullptr;
    QList<bool> timerActive;
    // The timer state is sampled before delegating, so each entry tells whether the timer was
    // running at the moment the question was asked. watchClearsOrKeepsOverdueReservations expects
    // exactly one false.
    bool question(const QString &title, Icon icon, const QString &text, Button def) override {
        timerActive << (timer && timer->isActive());
        return RecordingPrompts::question(title, icon, text, def);
    }
};

} // namespace

// Every slot builds its own TestApp and window, so no state carries from one test or data row to
// the next. Each _data slot feeds rows to the slot of the same name without the suffix.
class TestBoard : public QObject {
    Q_OBJECT
private slots:
    // Trace with the fixture: room B2 gives B001–B003. The 预订状态 filter (state 3) keeps the room
    // and leaves B001 and B003. glKX leaves nothing, and A1 with glKX gives A001. glXF gives A002
    // and A004, and glQB restores all five A cards. A row inserted behind the window's back is
    // then brought in by the refresh.
    void roomAndStateFilters() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        auto *rooms = child<QListView>(w, "lstRoom");
        auto *filter = child<QToolButton>(w, "tbGLZT");
        QCOMPARE(filter->text(), QStringLiteral("所有状态"));
        QCOMPARE(w.rooms()->rowCount(), 2);
        QCOMPARE(w.rooms()->data(w.rooms()->index(1), Qt::DisplayRole).toString(), QStringLiteral("包间"));
        QCOMPARE(cardNumbers(w), (QStringList{"A001", "A002", "A003", "A004", "A005", "B001", "B002", "B003"}));

        // Row 1 of the room model is B2; selecting it sets roomFilter to the room's R_No, not to
        // its display name.
        rooms->setCurrentIndex(w.rooms()->index(1));
        QCOMPARE(w.roomFilter(), QStringLiteral("B2"));
        QCOMPARE(cardNumbers(w), (QStringList{"B001", "B002", "B003"}));

        // The state filter keeps the room.
        filter->menu()->findChild<QAction *>(QStringLiteral("glYD"))->trigger();
        QCOMPARE(filter->text(), QStringLiteral("预订状态"));
        QVERIFY(!filter->icon().isNull());
        QCOMPARE(w.stateFilter(), 3);
        QCOMPARE(cardNumbers(w), (QStringList{"B001", "B003"}));
        // glKX keeps state 0 only; the single free card, A001, sits in A1, so under B2 the list
        // becomes empty.
        filter->menu()->findChild<QAction *>(QStringLiteral("glKX"))->trigger();
        QCOMPARE(cardNumbers(w), QStringList{}); // an unknown state shows as free but is not free
        rooms->setCurrentIndex(w.rooms()->index(0));
        QCOMPARE(cardNumbers(w), QStringList{"A001"});
        // glXF keeps state 1: A002 and A004. A004 is listed even though it has no bill number.
        filter->menu()->findChild<QAction *>(QStringLiteral("glXF"))->trigger();
        QCOMPARE(cardNumbers(w), (QStringList{"A002", "A004"}));
        filter->menu()->findChild<QAction *>(QStringLiteral("glQB"))->trigger();
        QCOMPARE(filter->text(), QStringLiteral("所有状态"));
        QVERIFY(filter->icon().isNull());
        QCOMPARE(cardNumbers(w), (QStringList{"A001", "A002", "A003", "A004", "A005"}));

        // 刷新 reads everything again and drops both filters.
        app.db().exec(QStringLiteral("insert into SPXX(SP_No,R_No) values('B004','B2')"));
        // A filter is set just before 刷新, so the checks show that the refresh resets stateFilter
        // to -1 and the caption even when a filter was active. B004, inserted after the window was
        // built, must now be listed.
        filter->menu()->findChild<QAction *>(QStringLiteral("glKD"))->trigger();
        child<QToolButton>(w, "btnreFresh")->click();
        QCOMPARE(w.roomFilter(), QString());
        QCOMPARE(w.stateFilter(), -1);
        QCOMPARE(filter->text(), QStringLiteral("所有状态"));
        QCOMPARE(cardNumbers(w), (QStringList{"A001", "A002", "A003", "A004", "A005", "B001", "B002", "B003", "B004"}));
        QVERIFY(app.prompts.shown.isEmpty());
    }

    // Accessible text is the card number, a space and the state's caption. B002's unknown state 7
    // is announced as 空闲, matching its picture.
    void cardItemsAreAnnouncedByNumberAndState() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        HandCardModel *m = w.cards();
        auto text = [m](const QString &no) {
            return m->data(m->index(m->rowOf(no)), Qt::AccessibleTextRole).toString();
        };
        QCOMPARE(text("A001"), QStringLiteral("A001 空闲"));
        QCOMPARE(text("A002"), QStringLiteral("A002 消费"));
        QCOMPARE(text("A003"), QStringLiteral("A003 开单"));
        QCOMPARE(text("B001"), QStringLiteral("B001 预订"));
        QCOMPARE(text("B002"), QStringLiteral("B002 空闲"));
        QCOMPARE(m->data(m->index(0), Qt::DisplayRole).toString(), QStringLiteral("A001"));
        // Four states, four different pictures; an unknown state looks free.
        const auto picture = [m](const QString &no) {
            return m->data(m->index(m->rowOf(no)), Qt::DecorationRole).value<QPixmap>().toImage();
        };
        QVERIFY(!picture("A001").isNull());
        // The decoration images are compared pixel by pixel: B002's must equal A001's, and the
        // four known states must all differ pairwise (six comparisons).
        QCOMPARE(picture("B002"), picture("A001"));
        const QList<QImage> four{picture("A001"), picture("A002"), picture("A003"), picture("B001")};
        for (int i = 0; i < four.size(); ++i)
            for (int j = i + 1; j < four.size(); ++j)
                QVERIFY(four[i] != four[j]);
        // The accessibility bridge reads the same text from the list.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(child<QListView>(w, "lstSP"));
        QVERIFY(list);
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i)
            names << list->child(i)->text(QAccessible::Name);
        QVERIFY2(names.contains(QStringLiteral("A003 开单")), qPrintable(names.join(QLatin1Char('|'))));
        QCOMPARE(w.rooms()->data(w.rooms()->index(0), Qt::AccessibleTextRole).toString(), QStringLiteral("大厅"));
    }

    // Each enabled string has one character per pop-up item, in the order of the header comment.
    // For example, "0110110" for a consuming card means 消费, 结账, 合并 and 拆分 are enabled. With
    // nothing selected, only 合并 and 拆分 stay usable, and the unknown state gets the same rules as
    // free.
    void popupRulesByState_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("enabled"); // 开单 消费 结账 预定 合并 拆分 清理
        QTest::newRow("nothing selected") << QString() << "0000110";
        QTest::newRow("free") << "A001"
                              << "1001000";
        QTest::newRow("consuming") << "A002"
                                   << "0110110";
        QTest::newRow("opened") << "A003"
                                << "0100001";
        QTest::newRow("reserved") << "B001"
                                  << "0001000";
        QTest::newRow("unknown state") << "B002"
                                       << "1001000";
    }
    // Runs as admin after ApplyPermissions, so no item is hidden by rights and only the selected
    // card's state decides enablement.
    void popupRulesByState() {
        QFETCH(QString, card);
        QFETCH(QString, enabled);
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        if (!card.isEmpty())
            selectCard(w, card);
        QString seen;
        // Builds the 0/1 string in the data column's order, so a mismatch shows which position
        // differs.
        for (const char *name : {"pmKHKD", "pmXF", "pmJZ", "pmYD", "pmBD", "pmCD", "pmQLCZ"})
            seen += popupAction(w, QString::fromLatin1(name))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(seen, enabled);
        // Items without a state rule are always usable.
        for (const char *name : {"pmGZFK", "pmJFDH", "pmCZ"})
            QVERIFY(popupAction(w, QString::fromLatin1(name))->isEnabled());
    }

    // Each row expects at most one information prompt titled 提示 and no change at all. 消费 on a
    // reserved card is covered twice: the disabled pop-up action does nothing when triggered,
    // while the toolbar button reaches its own check and refuses.
    void buttonChecks_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        const QString free = QStringLiteral("请先选择一个空闲的手牌!");
        QTest::newRow("开单, none") << QString() << "btnKHKD" << free;
        QTest::newRow("消费, none") << QString() << "btnKHXF" << QStringLiteral("请先选择一个已经开单的手牌!");
        QTest::newRow("结帐, none") << QString() << "btnKHJZ" << QStringLiteral("请先选择一个正在消费的手牌!");
        QTest::newRow("预订, none") << QString() << "btnKHYD" << free;
        QTest::newRow("清理, none") << QString() << "CancelKDCZ" << QStringLiteral("请先选择一个状态为开单的手牌!");
        QTest::newRow("blank number") << "  "
                                      << "btnKHXF" << QStringLiteral("无法获取手牌编号!");
        QTest::newRow("deleted meanwhile") << "gone"
                                           << "btnKHKD" << QStringLiteral("没有查到该手牌的相关信息!");
        QTest::newRow("开单, consuming") << "A002"
                                         << "btnKHKD" << QStringLiteral("该手牌已被占用!");
        QTest::newRow("开单, opened") << "A003"
                                      << "btnKHKD" << QStringLiteral("该手牌已经开单!");
        QTest::newRow("消费, free") << "A001"
                                    << "btnKHXF" << QStringLiteral("该手牌未处于消费状态!");
        QTest::newRow("消费, reserved") << "B001"
                                        << "pmXF" << QString(); // the pop-up item is disabled
        QTest::newRow("消费, reserved, button") << "B001"
                                                << "btnKHXF" << QStringLiteral("该手牌未处于消费状态!");
        QTest::newRow("结帐, free") << "A001"
                                    << "btnKHJZ" << QStringLiteral("该手牌未处于消费状态!");
        QTest::newRow("结帐, opened") << "A003"
                                      << "btnKHJZ" << QStringLiteral("该手牌未处于消费状态!");
        QTest::newRow("结帐, no bill number") << "A004"
                                              << "btnKHJZ" << QStringLiteral("没有对应的单据号!");
        QTest::newRow("预订, consuming") << "A002"
                                         << "btnKHYD" << QStringLiteral("该手牌已被占用!");
        QTest::newRow("预订, opened") << "A003"
                                      << "btnKHYD" << QStringLiteral("该手牌已经开单!");
        QTest::newRow("清理, free") << "A001"
                                    << "CancelKDCZ" << QStringLiteral("该手牌未处于开单状态!");
        QTest::newRow("清理, consuming") << "A002"
                                         << "CancelKDCZ" << QStringLiteral("该手牌未处于开单状态!");
    }
    // The blank and gone cards are inserted before the window is built, so they get rows that
    // selectCard can pick. gone is deleted after selection, so the handler no longer finds the
    // card and reports 没有查到该手牌的相关信息.
    void buttonChecks() {
        QFETCH(QString, card);
        QFETCH(QString, item);
        QFETCH(QString, text);
        TestApp app;
        fixture(app.db());
        if (card == QStringLiteral("  "))
            app.db().exec(QStringLiteral("insert into SPXX(SP_No,R_No) values('  ','A1')"));
        if (card == QStringLiteral("gone"))
            app.db().exec(QStringLiteral("insert into SPXX(SP_No,R_No) values('gone','A1')"));
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        if (!card.isEmpty())
            selectCard(w, card);
        if (card == QStringLiteral("gone"))
            app.db().exec(QStringLiteral("delete from SPXX where SP_No='gone'"));
        // Snapshot of every card's state and bill number, plus the bill count. Comparing them
        // after the press proves that a refused action writes nothing.
        const QVector<QVector<QVariant>> before =
            app.db().query(QStringLiteral("select SP_No,SP_State,KHConsumeSN from SPXX order by SP_No")).rows;
        const QVariant bills = app.db().scalar(QStringLiteral("select count(*) from ConsumeMaster"));
        QStringList opened;
        // Any modal dialog the press opens is recorded and rejected; a refusal must open none.
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        press(w, item);
        QCOMPARE(app.prompts.texts(), text.isEmpty() ? QStringList{} : QStringList{text});
        if (!text.isEmpty()) {
            QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
            QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Information);
        }
        QCOMPARE(opened, QStringList{});
        QCOMPARE(app.db().query(QStringLiteral("select SP_No,SP_State,KHConsumeSN from SPXX order by SP_No")).rows,
                 before);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ConsumeMaster")), bills);
    }

    // Bill lines appear only for a consuming card. The caption adds the card number in parentheses
    // and keeps its two trailing spaces.
    void billLinesOfTheSelectedCard() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        auto *grid = child<DataGrid>(w, "DBGridEh1");
        auto *caption = child<QLabel>(w, "lblXFXMSM");
        GridModel *m = grid->gridModel();
        QCOMPARE(caption->text(), QStringLiteral("消费记录  "));
        QCOMPARE(m->dataRowCount(), 0);
        QStringList titles;
        for (int c = 0; c < m->columnCount(); ++c)
            titles << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(titles, (QStringList{"消费项目", "价格", "单位", "数量", "折扣（%）", "应收金额", "实收金额",
                                      "消费时间", "下单标识"}));

        selectCard(w, QStringLiteral("A002"));
        QCOMPARE(caption->text(), QStringLiteral("消费记录(A002)  "));
        QCOMPARE(m->dataRowCount(), 5);
        auto row = [m](int r) {
            QStringList out;
            for (int c = 0; c < m->columnCount(); ++c)
                out << m->displayText(r, c);
            return out;
        };
        // Row 0 is 茶水: Price 1500 becomes 15.00, Num 2, Rebate 0, Cost 3000 becomes 30.00, RealPay
        // 0 becomes 0.00, and XDFlg 1 becomes 已下单. The name is marked (赠).
        QCOMPARE(row(0),
                 (QStringList{"茶水(赠)", "15.00", "壶", "2", "0", "30.00", "0.00", "2026-12-01 09:10:00", "已下单"}));
        QCOMPARE(row(2),
                 (QStringList{"毛巾", "5.00", "条", "1", "100", "5.00", "5.00", "2026-12-01 09:10:00", "未下单"}));
        QCOMPARE(m->displayText(1, 0), QStringLiteral("搓澡(退)"));
        QCOMPARE(m->displayText(3, 0), QStringLiteral("果盘(赠)(退)"));
        // Foreground colours are checked per row. 足疗, with none of the marked flags, returns no
        // ForegroundRole value at all rather than a default brush.
        auto colour = [m](int r) { return m->data(m->index(r, 0), Qt::ForegroundRole).value<QBrush>().color(); };
        QCOMPARE(colour(0), QColor(Qt::darkGreen)); // gift
        QCOMPARE(colour(1), QColor(Qt::blue));      // return line
        QCOMPARE(colour(2), QColor(Qt::red));       // not printed
        QCOMPARE(colour(3), QColor(Qt::red));       // gift, return, not printed: the last rule wins
        QVERIFY(!m->data(m->index(4, 0), Qt::ForegroundRole).isValid());

        // An opened card shows no lines even when its bill has one; nothing selected, none either.
        selectCard(w, QStringLiteral("A005"));
        QCOMPARE(caption->text(), QStringLiteral("消费记录(A005)  "));
        QCOMPARE(m->dataRowCount(), 0);
        selectCard(w, QStringLiteral("A002"));
        // Clearing the selection, not selecting another card, is what brings the caption back to
        // its bare form.
        child<QListView>(w, "lstSP")->clearSelection();
        QCOMPARE(caption->text(), QStringLiteral("消费记录  "));
        QCOMPARE(m->dataRowCount(), 0);
    }

    // No fixture is needed. The window is shown so that isVisible reflects the toggle, and the
    // switch's tooltip and accessible name describe what the next click will do.
    void linesSwitchShowsAndHidesTheGrid() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.show();
        auto *grid = child<DataGrid>(w, "DBGridEh1");
        auto *caption = child<QLabel>(w, "lblXFXMSM");
        auto *sw = child<QToolButton>(w, "lblXFMX");
        QVERIFY(grid->isVisible() && caption->isVisible());
        QCOMPARE(sw->toolTip(), QStringLiteral("隐藏消费记录"));
        sw->click();
        QVERIFY(!grid->isVisible() && !caption->isVisible());
        QCOMPARE(sw->toolTip(), QStringLiteral("显示消费记录"));
        QCOMPARE(sw->accessibleName(), QStringLiteral("显示消费记录"));
        sw->click();
        QVERIFY(grid->isVisible() && caption->isVisible());
        QCOMPARE(sw->text(), QStringLiteral("隐藏消费记录"));
    }

    // Each row grants one permission code. toolbar lists the buttons that must be enabled and
    // popup lists the actions that must be visible; every other listed item must be disabled or
    // hidden. 1008 gates none of the listed items, 1010 shows both N8 and pmQLCZ, and mnuSep3
    // appears in no row.
    void permissionsGateEveryItem_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("toolbar");
        QTest::addColumn<QStringList>("popup");
        QTest::newRow("1001") << 1001 << QStringList{"btnKHKD"} << QStringList{"pmKHKD"};
        QTest::newRow("1002") << 1002 << QStringList{"btnKHXF"} << QStringList{"pmXF"};
        QTest::newRow("1003") << 1003 << QStringList{"btnKHJZ"} << QStringList{"pmJZ"};
        QTest::newRow("1004") << 1004 << QStringList{"btnKHYD"} << QStringList{"pmYD"};
        QTest::newRow("1005") << 1005 << QStringList{} << QStringList{"pmBD"};
        QTest::newRow("1006") << 1006 << QStringList{} << QStringList{"pmCD"};
        QTest::newRow("1007") << 1007 << QStringList{"btnFSDX"} << QStringList{};
        QTest::newRow("1008") << 1008 << QStringList{} << QStringList{};
        QTest::newRow("1010") << 1010 << QStringList{} << QStringList{"N8", "pmQLCZ"};
        QTest::newRow("1011") << 1011 << QStringList{"btnJJB"} << QStringList{};
        QTest::newRow("1012") << 1012 << QStringList{"tbitemGZFK"} << QStringList{"pmGZFK"};
        QTest::newRow("1013") << 1013 << QStringList{"tbitemCXCWXF"} << QStringList{"pmCZ"};
        QTest::newRow("1014") << 1014 << QStringList{"tbitemJFTH"} << QStringList{"pmJFDH"};
        QTest::newRow("1015") << 1015 << QStringList{"tbitemHYKCX"} << QStringList{};
    }
    // Toolbar buttons are checked with isEnabled but pop-up actions with isVisible, so a missing
    // right disables a button and hides a menu item.
    void permissionsGateEveryItem() {
        QFETCH(int, code);
        QFETCH(QStringList, toolbar);
        QFETCH(QStringList, popup);
        TestApp app;
        app.addOperator(QStringLiteral("f1"), QStringLiteral("pw"), {code});
        app.loginAs(QStringLiteral("f1"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        for (const char *name : {"btnKHKD", "btnKHXF", "btnKHJZ", "btnKHYD", "btnFSDX", "btnJJB", "tbitemGZFK",
                                 "tbitemCXCWXF", "tbitemJFTH", "tbitemHYKCX"}) {
            auto *b = child<QToolButton>(w, name);
            QVERIFY2(b->isEnabled() == toolbar.contains(QString::fromLatin1(name)), name);
        }
        for (const char *name : {"pmKHKD", "pmXF", "pmJZ", "pmYD", "pmBD", "pmCD", "N8", "pmQLCZ", "pmGZFK", "pmJFDH",
                                 "pmCZ", "mnuSep3"}) {
            QAction *a = popupAction(w, QString::fromLatin1(name));
            QVERIFY2(a->isVisible() == popup.contains(QString::fromLatin1(name)), name);
        }
        // Without the code the pop-up item never shows, and its toolbar twin does nothing.
        if (code == 1003) {
            // In row 1003 btnKHKD lacks its right. Clicking a disabled QToolButton does nothing,
            // so no prompt may appear.
            QVERIFY(!child<QToolButton>(w, "btnKHKD")->isEnabled());
            child<QToolButton>(w, "btnKHKD")->click();
            QVERIFY(app.prompts.shown.isEmpty());
        }
    }

    // Buttons carrying a "code" property are the gated ones; for admin, all of them must be
    // enabled and every pop-up action except mnuSep3 must be visible.
    void adminSeesEverythingButTheHiddenSeparator() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        for (QToolButton *b : w.findChildren<QToolButton *>())
            if (b->property("code").isValid())
                QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        for (QAction *a : w.cardMenu()->actions())
            QCOMPARE(a->isVisible(), a->objectName() != QStringLiteral("mnuSep3"));
        // Toolbar items and menu items are announced by their captions.
        QCOMPARE(child<QToolButton>(w, "btnKHKD")->accessibleName(), QStringLiteral("客户开单"));
        QCOMPARE(child<QToolButton>(w, "tbitemCXCWXF")->accessibleName(), QStringLiteral("冲销错误消费"));
        // tbItemRefresh exists in the window but must stay hidden.
        QVERIFY(!child<QToolButton>(w, "tbItemRefresh")->isVisibleTo(&w));
        QCOMPARE(child<QLineEdit>(w, "edtKSKD")->accessibleName(), QStringLiteral("快速开单:"));
        // The menu is popped up before its accessible interface is queried, and hidden again at
        // the end.
        w.cardMenu()->popup(QPoint(0, 0));
        QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(w.cardMenu());
        QVERIFY(menu);
        QStringList names;
        for (int i = 0; i < menu->childCount(); ++i)
            names << menu->child(i)->text(QAccessible::Name);
        QVERIFY2(names.contains(QStringLiteral("清理手牌")) && names.contains(QStringLiteral("合并账单")),
                 qPrintable(names.join(QLatin1Char('|'))));
        w.cardMenu()->hide();
    }

    // 预订 and 客户开单 on a reserved card open the reservation window; a free card is claimed
    // (opened) while it is open and given back when it closes without a reservation.
    void reservationItemsOpenTheReservationWindow_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("during"); // the card's state while the window is open
        QTest::addColumn<int>("after");
        // A free card reads 2 while the window is up and returns to 0 when the window is rejected.
        // A reserved card stays 3 throughout, whether it is reached by 预订 or by 客户开单.
        QTest::newRow("预订, free") << "A001"
                                    << "btnKHYD" << 2 << 0;
        QTest::newRow("预定 pop-up, free") << "A001"
                                           << "pmYD" << 2 << 0;
        QTest::newRow("预订, reserved") << "B001"
                                        << "btnKHYD" << 3 << 3;
        QTest::newRow("客户开单, reserved") << "B001"
                                            << "btnKHKD" << 3 << 3;
    }
    void reservationItemsOpenTheReservationWindow() {
        QFETCH(QString, card);
        QFETCH(QString, item);
        QFETCH(int, during);
        QFETCH(int, after);
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        selectCard(w, card);
        QStringList opened;
        int stateDuring = -1, iconDuring = -1;
        // The hook samples the stored state and the painted state while the dialog is modal, so
        // the claim made before opening is checked from inside the window's lifetime.
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            stateDuring = stateOf(app.db(), card);
            iconDuring = iconOf(w, card);
            return int(QDialog::Rejected);
        });
        press(w, item);
        QCOMPARE(opened, QStringList{QStringLiteral("TfrmKHYD")});
        QCOMPARE(app.prompts.texts(), QStringList{});
        QCOMPARE(stateDuring, during);
        QCOMPARE(iconDuring, during);
        QCOMPARE(stateOf(app.db(), card), after);
        QCOMPARE(iconOf(w, card), after);
    }

    // A reservation made in the window, and a reserved guest's arrival, repaint the card.
    void reservationAndArrivalRepaintTheCard() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        QStringList opened;
        // The hook drives TfrmKHYD. If btnKDXF is showing, it clicks it; otherwise it fills in a
        // booker name and an 11:00 time and books with btnYD. Returning d.result() lets the
        // dialog's own accept or reject decide.
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            if (d.objectName() == QStringLiteral("TfrmKHYD")) {
                if (!child<QWidget>(d, "btnKDXF")->isHidden()) { // a reservation is held
                    child<QPushButton>(d, "btnKDXF")->click();
                } else {
                    child<QLineEdit>(d, "fedtYDR")->setText(QStringLiteral("王先生"));
                    child<QTimeEdit>(d, "dpSJ")->setTime(QTime(11, 0));
                    child<QPushButton>(d, "btnYD")->click();
                }
                return d.result();
            }
            return int(QDialog::Rejected);
        });
        selectCard(w, QStringLiteral("A001"));
        press(w, QStringLiteral("btnKHYD"));
        QCOMPARE(app.prompts.texts(), QStringList{});
        // After booking, A001 is stored and painted as 3, and the pop-up follows: 预定 is enabled
        // and 开单 is disabled, as in the reserved row of popupRulesByState.
        QCOMPARE(stateOf(app.db(), QStringLiteral("A001")), 3);
        QCOMPARE(iconOf(w, QStringLiteral("A001")), 3);
        QCOMPARE(popupAction(w, QStringLiteral("pmYD"))->isEnabled(), true);
        QCOMPARE(popupAction(w, QStringLiteral("pmKHKD"))->isEnabled(), false);

        // The guest arrives: the bill is opened and consumption follows.
        opened.clear();
        // On the now-reserved card, 客户开单 asks 确认开单消费 once, opens the bill and reaches consumption.
        // The card may end up as 1 or 2, but the picture must match, and the reservation's ydzt
        // becomes 4.
        press(w, QStringLiteral("btnKHKD"));
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("确认开单消费?")});
        QVERIFY(consumptionReached(opened, app.prompts));
        const int state = stateOf(app.db(), QStringLiteral("A001"));
        QVERIFY(state == 1 || state == 2);
        QCOMPARE(iconOf(w, QStringLiteral("A001")), state);
        QCOMPARE(app.db().scalar(QStringLiteral("select ydzt from ydxxb where spbh='A001'")).toInt(), 4);
    }

    // 合并账单 and 拆分账单 open their windows with the selected card, or none.
    void mergeAndSplitOpenTheirWindows_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::newRow("merge, consuming") << "A002"
                                          << "pmBD"
                                          << "TfrmKXFBD";
        QTest::newRow("split, consuming") << "A002"
                                          << "pmCD"
                                          << "TfrmKXFCD";
        QTest::newRow("merge, none") << QString() << "pmBD"
                                     << "TfrmKXFBD";
    }
    // cmbZCZ is read inside the hook, while the dialog still exists; with nothing selected its
    // text must be empty.
    void mergeAndSplitOpenTheirWindows() {
        QFETCH(QString, card);
        QFETCH(QString, item);
        QFETCH(QString, window);
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        if (!card.isEmpty())
            selectCard(w, card);
        QStringList opened;
        QString main;
        ModalHookGuard hook([&](QDialog &d) {
            opened << d.objectName();
            main = child<QComboBox>(d, "cmbZCZ")->currentText();
            return int(QDialog::Rejected);
        });
        popupAction(w, item)->trigger();
        QCOMPARE(opened, QStringList{window});
        QCOMPARE(main, card);
        QCOMPARE(app.prompts.texts(), QStringList{});
    }

    void pointsExchangeItemsOpenTheWindow_data() {
        QTest::addColumn<QString>("item");
        QTest::newRow("toolbar") << "tbitemJFTH";
        QTest::newRow("pop-up") << "pmJFDH";
    }
    // The toolbar item and the pop-up item must open the same window; the title is recorded with
    // the object name to tell that window apart.
    void pointsExchangeItemsOpenTheWindow() {
        QFETCH(QString, item);
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        QStringList opened;
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName() + QLatin1Char('|') + d.windowTitle();
            return int(QDialog::Rejected);
        });
        press(w, item);
        QCOMPARE(opened, QStringList{QStringLiteral("Tfrmxf_jfth|积分兑换")});
        QVERIFY(app.prompts.shown.isEmpty());
    }

    // btnFSDX opens TfrmdxPLFSDX with no prompt, even though no card is selected.
    void smsItemOpensTheBulkWindow() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        QStringList opened;
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName() + QLatin1Char('|') + d.windowTitle();
            return int(QDialog::Rejected);
        });
        press(w, QStringLiteral("btnFSDX"));
        QCOMPARE(opened, QStringList{QStringLiteral("TfrmdxPLFSDX|发送短信")});
        QVERIFY(app.prompts.shown.isEmpty());
    }

    // The rows map a card's state to where activation leads; B002's unknown state behaves as free.
    void doubleClickAndEnterActByIcon_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("goesTo"); // the opening dialog, consumption or the reservation
        QTest::newRow("free opens the dialog") << "A001"
                                               << "dialog";
        QTest::newRow("unknown state opens the dialog") << "B002"
                                                        << "dialog";
        QTest::newRow("consuming goes to consumption") << "A002"
                                                       << "consumption";
        QTest::newRow("opened goes to consumption") << "A003"
                                                    << "consumption";
        QTest::newRow("reserved goes to the reservation") << "B001"
                                                          << "reservation";
    }
    // Each row runs twice, once by double click and once by Return, each pass with a fresh app and
    // window so nothing from the first pass survives. The window is shown and exposed because
    // mouse events need real item geometry.
    void doubleClickAndEnterActByIcon() {
        QFETCH(QString, card);
        QFETCH(QString, goesTo);
        for (const bool enter : {false, true}) {
            TestApp app;
            fixture(app.db());
            app.loginAs(QStringLiteral("admin"));
            TfrmM_MQTXF w(*app.ctx);
            w.ApplyPermissions();
            w.resize(1000, 700);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            auto *list = child<QListView>(w, "lstSP");
            QStringList opened;
            ModalHookGuard hook([&opened](QDialog &d) {
                opened << d.objectName();
                return int(QDialog::Rejected);
            });
            selectCard(w, card);
            if (enter) {
                list->setFocus();
                QTest::keyClick(list, Qt::Key_Return);
            } else {
                const QRect r = list->visualRect(w.cards()->index(w.cards()->rowOf(card)));
                // A single click precedes the double click, matching the event sequence of a real
                // double click on the viewport.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
            }
            if (goesTo == QStringLiteral("dialog")) {
                QCOMPARE(opened, QStringList{QStringLiteral("TfrmKHKD")});
                QCOMPARE(app.prompts.texts(), QStringList{});
            } else if (goesTo == QStringLiteral("consumption")) {
                QVERIFY(!opened.contains(QStringLiteral("TfrmKHKD")));
                QVERIFY(consumptionReached(opened, app.prompts));
            } else {
                QCOMPARE(opened, QStringList{QStringLiteral("TfrmKHYD")});
                QCOMPARE(app.prompts.texts(), QStringList{});
            }
        }
    }

    // Typed text is trimmed (three spaces count as empty) and matched without regard to case
    // ("a003" finds A003). Text containing quotes is matched literally as a card number, which no
    // card has. Reserved, consuming and opened cards are each refused with their own message.
    void quickOpenRefusals_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "   " << QStringLiteral("请输入手牌编号!");
        QTest::newRow("unknown") << "Z999" << QStringLiteral("无此手牌号!");
        QTest::newRow("quote is data") << "A001' or '1'='1" << QStringLiteral("无此手牌号!");
        QTest::newRow("reserved") << "B001" << QStringLiteral("该手牌已被预定!");
        QTest::newRow("consuming") << "A002" << QStringLiteral("该手牌已被占用!");
        QTest::newRow("opened") << "a003" << QStringLiteral("该手牌已经开单!");
    }
    void quickOpenRefusals() {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *quick = child<QLineEdit>(w, "edtKSKD");
        QCOMPARE(w.quickOpen(), quick);
        const QVariant bills = app.db().scalar(QStringLiteral("select count(*) from ConsumeMaster"));
        quick->setFocus();
        // Focus moves to the list before Return reaches the field. The test then expects the
        // window to put focus back on the field with the whole text selected, ready to be retyped.
        QTest::keyClicks(quick, typed);
        child<QListView>(w, "lstSP")->setFocus();
        QTest::keyClick(quick, Qt::Key_Return);
        QCOMPARE(app.prompts.texts(), QStringList{text});
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(quick->text(), typed);
        QCOMPARE(quick->selectedText(), typed);
        QCOMPARE(QApplication::focusWidget(), quick);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ConsumeMaster")), bills);
    }

    // Opens A001 while the glKX filter is on, with no TfrmKHKD and straight on to consumption. The
    // expected rows are SP_State 2, SP_RCSL 1, an empty BZ, and the new bill 202612010004 for A001
    // in room A1, with JZBZ 0 and JZDH equal to the bill number.
    void quickOpenOpensAndGoesOnToConsumption() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        child<QToolButton>(w, "tbGLZT")->menu()->findChild<QAction *>(QStringLiteral("glKX"))->trigger();
        QCOMPARE(cardNumbers(w), QStringList{"A001"});
        QStringList opened;
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        auto *quick = child<QLineEdit>(w, "edtKSKD");
        // Surrounding spaces and lowercase are accepted; the field keeps the text exactly as typed
        // and selects it afterwards.
        QTest::keyClicks(quick, QStringLiteral(" a001 "));
        QTest::keyClick(quick, Qt::Key_Return);
        QVERIFY(!opened.contains(QStringLiteral("TfrmKHKD"))); // no dialog
        QVERIFY(consumptionReached(opened, app.prompts));
        QCOMPARE(
            app.db().query(QStringLiteral("select SP_State,SP_RCSL,BZ,KHConsumeSN from SPXX where SP_No='A001'")).rows,
            (QVector<QVector<QVariant>>{{2, 1, QString(), QStringLiteral("202612010004")}}));
        QCOMPARE(app.db()
                     .query(QStringLiteral("select XFSPH,XFRH,JZBZ,JZDH from ConsumeMaster where "
                                           "KHConsumeSN='202612010004'"))
                     .rows,
                 (QVector<QVector<QVariant>>{
                     {QStringLiteral("A001"), QStringLiteral("A1"), 0, QStringLiteral("202612010004")}}));
        // The list is read again under the filters: the card is no longer free.
        QCOMPARE(cardNumbers(w), QStringList{});
        QCOMPARE(QApplication::focusWidget(), quick);
        QCOMPARE(quick->selectedText(), QStringLiteral(" a001 "));

        // Under all states the opened card is selected after the list is read again.
        child<QToolButton>(w, "tbGLZT")->menu()->findChild<QAction *>(QStringLiteral("glQB"))->trigger();
        // A006 is inserted after the window was built, so the quick open must find it in the
        // database. After the re-read, the new row is the only selection, it is painted as 2, and
        // the caption names it.
        app.db().exec(QStringLiteral("insert into SPXX(SP_No,R_No) values('A006','A1')"));
        quick->setText(QStringLiteral("A006"));
        QTest::keyClick(quick, Qt::Key_Return);
        const QModelIndexList sel = child<QListView>(w, "lstSP")->selectionModel()->selectedIndexes();
        QCOMPARE(sel.size(), 1);
        QCOMPARE(w.cards()->card(sel[0].row()).no, QStringLiteral("A006"));
        QCOMPARE(iconOf(w, QStringLiteral("A006")), 2);
        QCOMPARE(child<QLabel>(w, "lblXFXMSM")->text(), QStringLiteral("消费记录(A006)  "));
    }

    // An operator holding only 1001 can open the card (stored as 2, bill written with UserID f1)
    // but is then stopped with kNoConsumptionText, and no window opens.
    void quickOpenWithoutConsumptionRight() {
        TestApp app;
        fixture(app.db());
        app.addOperator(QStringLiteral("f1"), QStringLiteral("pw"), {1001});
        app.loginAs(QStringLiteral("f1"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        QStringList opened;
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        auto *quick = child<QLineEdit>(w, "edtKSKD");
        quick->setText(QStringLiteral("A001"));
        QTest::keyClick(quick, Qt::Key_Return);
        QCOMPARE(app.prompts.texts(), QStringList{kNoConsumptionText});
        QCOMPARE(opened, QStringList{});
        QCOMPARE(stateOf(app.db(), QStringLiteral("A001")), 2);
        QCOMPARE(app.db().scalar(QStringLiteral("select UserID from ConsumeMaster where XFSPH='A001'")).toString(),
                 QStringLiteral("f1"));
    }

    // With only 1002, the quick open shows one prompt and writes nothing: A001 stays 0 and the
    // fixture's three bills remain.
    void quickOpenNeedsTheOpeningRight() {
        TestApp app;
        fixture(app.db());
        app.addOperator(QStringLiteral("f2"), QStringLiteral("pw"), {1002});
        app.loginAs(QStringLiteral("f2"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        auto *quick = child<QLineEdit>(w, "edtKSKD");
        quick->setText(QStringLiteral("A001"));
        QTest::keyClick(quick, Qt::Key_Return);
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(stateOf(app.db(), QStringLiteral("A001")), 0);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ConsumeMaster")).toInt(), 3);
    }

    // Clearing A003, whose bill has no lines, resets the card to 0 with an empty bill number,
    // deletes its ConsumeMaster row and repaints it. The selected card's pop-up state is
    // recomputed to the state-0 rules without reselecting.
    void clearingAnOpenedCard() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        w.ApplyPermissions();
        selectCard(w, QStringLiteral("A003"));
        QAction *clear = popupAction(w, QStringLiteral("pmQLCZ"));
        QVERIFY(clear->isEnabled());
        clear->trigger();
        QCOMPARE(app.prompts.texts(), QStringList{});
        QCOMPARE(app.db().query(QStringLiteral("select SP_State,KHConsumeSN from SPXX where SP_No='A003'")).rows,
                 (QVector<QVector<QVariant>>{{0, QString()}}));
        QCOMPARE(app.db()
                     .scalar(QStringLiteral("select count(*) from ConsumeMaster where KHConsumeSN='202612010002'"))
                     .toInt(),
                 0);
        QCOMPARE(iconOf(w, QStringLiteral("A003")), 0);
        QCOMPARE(w.popupState(), board::popupRules(0)); // the selected card's pop-up follows

        // A bill with a line is not thrown away.
        selectCard(w, QStringLiteral("A005"));
        // A005's bill has one line, so the clear is refused with one prompt and the line stays.
        // Whatever the stored state ends up as, the picture must agree with it.
        popupAction(w, QStringLiteral("pmQLCZ"))->trigger();
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(app.db()
                     .scalar(QStringLiteral("select count(*) from ConsumeDetail where "
                                            "KHConsumeSN='202612010003'"))
                     .toInt(),
                 1);
        QCOMPARE(iconOf(w, QStringLiteral("A005")), stateOf(app.db(), QStringLiteral("A005")));
    }

    // UpdateSPZT takes the card, the new state and the states the stored row must currently be in,
    // and returns whether it wrote. Trace: A001 at 0 with {0} is written as 2. The row is then set
    // to 1 elsewhere, and a request guarded by {2} fails without a prompt but repaints the card as
    // 1.
    void updateSPZTWritesGuardedAndRepaints() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        selectCard(w, QStringLiteral("A001"));
        QVERIFY(w.UpdateSPZT(QStringLiteral("A001"), 2, {0}));
        QCOMPARE(stateOf(app.db(), QStringLiteral("A001")), 2);
        QCOMPARE(iconOf(w, QStringLiteral("A001")), 2);
        QCOMPARE(w.popupState(), board::popupRules(2));
        // A card that moved on elsewhere is shown as it now is.
        app.db().exec(QStringLiteral("update SPXX set SP_State=1 where SP_No='A001'"));
        QVERIFY(!w.UpdateSPZT(QStringLiteral("A001"), 0, {2}));
        QCOMPARE(iconOf(w, QStringLiteral("A001")), 1);
        QCOMPARE(app.prompts.texts(), QStringList{});
        // A failed write says so and leaves the picture alone.
        app.refuseWrites(QStringLiteral("SPXX"), QStringLiteral("update"), QStringLiteral("disk full"));
        QVERIFY(!w.UpdateSPZT(QStringLiteral("A001"), 0, {1}));
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("更改手牌状态失败!")});
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(iconOf(w, QStringLiteral("A001")), 1);
        // UpdateSPZT2 repaints without writing.
        w.UpdateSPZT2(QStringLiteral("a001"), 3);
        QCOMPARE(iconOf(w, QStringLiteral("A001")), 3);
        QCOMPARE(stateOf(app.db(), QStringLiteral("A001")), 1);
    }

    void watchClearsOrKeepsOverdueReservations_data() {
        QTest::addColumn<bool>("clear");
        QTest::newRow("是 clears") << true;
        QTest::newRow("否 keeps") << false;
    }
    // The queued answer decides: 是 sets ydzt to 3 and frees B001 (state 0, empty number), while 否
    // sets ydzt to 2 and leaves the card reserved.
    void watchClearsOrKeepsOverdueReservations() {
        QFETCH(bool, clear);
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        WatchPrompts prompts;
        // The prompts are swapped before the window is built so the window uses WatchPrompts. The
        // app's own prompts are restored at the end because app outlives the local prompts object.
        app.ctx->prompts = &prompts;
        TfrmM_MQTXF w(*app.ctx);
        prompts.timer = w.reservationTimer();
        QVERIFY(w.reservationTimer()->isActive());
        QCOMPARE(w.reservationTimer()->interval(), 1000);
        // Ticks are driven by hand rather than by the 1000 ms timer. The first 60 ticks ask
        // nothing and the 61st runs the check, so a round comes once per minute of ticks.
        for (int i = 0; i < 60; ++i)
            w.reservationTick();
        QVERIFY(prompts.shown.isEmpty());
        prompts.answers.enqueue(clear);
        w.reservationTick();
        // Only B001 is past its time plus grace (09:00 + 30 min); B003 is due at 10:15.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("B001号手牌预定时间已过，是否进行清理?\n注：点击\"是\"自动"
                                                             "清理，\"否\"将保留")});
        QCOMPARE(prompts.shown[0].kind, QStringLiteral("question"));
        QCOMPARE(prompts.shown[0].title, QStringLiteral("提示"));
        // The single false shows the timer is stopped while the question is open; the isActive
        // check that follows shows it runs again afterwards.
        QCOMPARE(prompts.timerActive, QList<bool>{false});
        QVERIFY(w.reservationTimer()->isActive());
        QCOMPARE(app.db().scalar(QStringLiteral("select ydzt from ydxxb where ydbh='YD001'")).toInt(), clear ? 3 : 2);
        QCOMPARE(app.db().query(QStringLiteral("select SP_State,KHConsumeSN from SPXX where SP_No='B001'")).rows,
                 (QVector<QVector<QVariant>>{{clear ? 0 : 3, clear ? QString() : QStringLiteral("YD001")}}));
        QCOMPARE(iconOf(w, QStringLiteral("B001")), clear ? 0 : 3);

        // The next round, a minute later: a kept reservation is never offered again, and B003's
        // time has come.
        prompts.clear();
        // Advancing the test clock by 20 minutes puts it past B003's 10:15 deadline. B001, whether
        // cleared or kept, must not be asked about again.
        app.clock.advanceSecs(20 * 60);
        for (int i = 0; i < 60; ++i)
            w.reservationTick();
        QVERIFY(prompts.shown.isEmpty());
        prompts.answers.enqueue(false);
        w.reservationTick();
        QCOMPARE(prompts.texts().size(), 1);
        QVERIFY(prompts.lastText().startsWith(QStringLiteral("B003号手牌")));
        app.ctx->prompts = &app.prompts;
    }

    // A modal QDialog shown by the test makes activeModalWidget non-null. During 61 ticks the
    // watch must ask nothing and leave ydzt at 0.
    void watchWaitsWhileAModalWindowIsUp() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        QDialog other;
        other.setModal(true);
        other.show();
        QCOMPARE(QApplication::activeModalWidget(), &other);
        for (int i = 0; i < 61; ++i)
            w.reservationTick();
        QVERIFY(app.prompts.shown.isEmpty());
        QCOMPARE(app.db().scalar(QStringLiteral("select ydzt from ydxxb where ydbh='YD001'")).toInt(), 0);
        other.hide();
        QVERIFY(!QApplication::activeModalWidget());
        // Skipped rounds start over: the question comes a full minute later.
        for (int i = 0; i < 60; ++i)
            w.reservationTick();
        QVERIFY(app.prompts.shown.isEmpty());
        app.prompts.answers.enqueue(false);
        // The 61st tick after the modal closes asks about B001, and answering no sets ydzt to 2.
        w.reservationTick();
        QCOMPARE(app.prompts.texts().size(), 1);
        QCOMPARE(app.db().scalar(QStringLiteral("select ydzt from ydxxb where ydbh='YD001'")).toInt(), 2);
    }

    void watchLeavesACardThatMovedOn() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmM_MQTXF w(*app.ctx);
        for (int i = 0; i < 60; ++i)
            w.reservationTick();
        // The guest arrives at another desk between the query and the answer.
        class ArrivingPrompts : public RecordingPrompts {
        public:
            // Points at the app database. The question override writes the arrival before
            // recording the question, which places the change between the watch's query and its
            // use of the answer.
            Database *db = nullptr;
            bool question(const QString &title, Icon icon, const QString &text, Button def) override {
                db->exec(QStringLiteral("update SPXX set SP_State=2,KHConsumeSN='202612010009' where SP_No='B001'"));
                return RecordingPrompts::question(title, icon, text, def);
            }
        } arriving;
        arriving.db = &app.db();
        app.ctx->prompts = &arriving;
        // After this tick, the card must keep the arrival's state 2 and bill number, ydzt must
        // stay 0, and the picture must follow the stored 2. The watch has to act on the card as it
        // stands after the question, not as it was when queried.
        w.reservationTick();
        app.ctx->prompts = &app.prompts;
        QCOMPARE(arriving.texts().size(), 1);
        QCOMPARE(app.db().query(QStringLiteral("select SP_State,KHConsumeSN from SPXX where SP_No='B001'")).rows,
                 (QVector<QVector<QVariant>>{{2, QStringLiteral("202612010009")}}));
        QCOMPARE(app.db().scalar(QStringLiteral("select ydzt from ydxxb where ydbh='YD001'")).toInt(), 0);
        QCOMPARE(iconOf(w, QStringLiteral("B001")), 2);
    }
};

QTEST_MAIN(TestBoard)
#include "tst_board.moc"
