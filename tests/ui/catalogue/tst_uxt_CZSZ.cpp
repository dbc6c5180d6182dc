/*
 * Tests the hand card settings window, an inline editor over the SPXX cards with a room filter and
 * a room pick list, both filled from K_Room. The grid's current row feeds the edit fields. Add and
 * Modify unlock them, and Save confirms before writing. Choosing a filter entry narrows the grid
 * to one room's cards. Delete asks first and then checks the card's state before removing it. The
 * second test checks where the current row lands after a delete.
 */
#include "testsupport.h"

#include "app/database.h"
#include "catalogue/uxt_CZSZ.h"
#include "common/datagrid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Lists column 0, the card number, of every data row in grid order.
QStringList shownNumbers(DataGrid *grid) {
    QStringList out;
    for (int r = 0; r < grid->gridModel()->dataRowCount(); ++r)
        out << grid->gridModel()->displayText(r, 0);
    return out;
}

// Lists every entry of a combo box, so the filter and room lists can be compared whole.
QStringList items(QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

class TestHandCardsWindow : public QObject {
    Q_OBJECT
private slots:
    void filterAddModifyDelete() {
        TestApp app;
        Database &db = app.db();
        // C3 has an empty name and no cards. Card 002 has SP_State 1, SP_RCSL 3 and a bill number,
        // and it is the card treated as busy below.
        db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('A1','大厅'),('B2','包间'),('C3','')"));
        db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No,SP_State,SP_RCSL,KHConsumeSN) values"
                               "('001','一号','A1',0,0,''),('002','二号','A1',1,3,'202612010001'),"
                               "('003','三号','B2',0,0,'')"));
        Tfrmxt_CZSZ w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("手牌设置"));
        auto *grid = w.findChild<DataGrid *>();
        auto *filter = child<QComboBox>(w, "cmbFJCX");
        auto *room = child<QComboBox>(w, "cmbRoom");
        auto *no = child<QLineEdit>(w, "edtSP_No");
        auto *name = child<QLineEdit>(w, "edtSP_Name");
        auto *bz = child<QLineEdit>(w, "edtBZ");
        auto *add = child<QPushButton>(w, "btnAdd");
        auto *modi = child<QPushButton>(w, "btnModi");
        auto *del = child<QPushButton>(w, "btnDel");
        auto *save = child<QPushButton>(w, "btnSave");
        QVERIFY(grid);

        // The filter begins with an all-rooms entry followed by the room numbers. The room pick
        // list holds only the numbers.
        QCOMPARE(items(filter), (QStringList{QStringLiteral("所有房间"), QStringLiteral("A1"), QStringLiteral("B2"),
                                             QStringLiteral("C3")}));
        QCOMPARE(items(room), (QStringList{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")}));
        QCOMPARE(shownNumbers(grid),
                 (QStringList{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")}));
        QCOMPARE(grid->gridModel()->displayText(0, 2), QStringLiteral("A1"));
        // The current row shows its room in the pick list.
        QCOMPARE(no->text(), QStringLiteral("001"));
        QCOMPARE(room->currentText(), QStringLiteral("A1"));
        QVERIFY(!room->isEnabled());

        filter->setCurrentIndex(1); // A1
        QCOMPARE(shownNumbers(grid), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));

        // Adding: the room must be picked; a card of another room does not show under this filter.
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(no->isEnabled() && room->isEnabled());
        // Add leaves no room picked (index -1), so the first save is refused and focus goes to the
        // room list.
        QCOMPARE(room->currentIndex(), -1);
        QTest::keyClicks(no, QStringLiteral("004"));
        app.prompts.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("请选择一个房间!")});
        QCOMPARE(w.focusWidget(), room);
        room->setCurrentIndex(1); // B2
        name->insert(QStringLiteral("四号"));
        app.prompts.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("确认要增加该手牌吗?"), QStringLiteral("增加手牌成功!")}));
        // The new card is stored with room B2, state 0 and SP_RCSL 1. It stays hidden under the A1
        // filter until the filter changes.
        QCOMPARE(db.query(QStringLiteral("select R_No,SP_Name,SP_State,SP_RCSL from SPXX where SP_No='004'")).rows,
                 (QVector<QVector<QVariant>>{{QStringLiteral("B2"), QStringLiteral("四号"), 0, 1}}));
        QCOMPARE(shownNumbers(grid), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
        filter->setCurrentIndex(0);
        QCOMPARE(shownNumbers(grid), (QStringList{QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"),
                                                  QStringLiteral("004")}));
        filter->setCurrentIndex(2); // B2
        QCOMPARE(shownNumbers(grid), (QStringList{QStringLiteral("003"), QStringLiteral("004")}));

        // A busy card can be modified (the room moves, its bill keeps its guests) but not deleted.
        filter->setCurrentIndex(0);
        grid->setCurrentDataRow(1);
        QCOMPARE(no->text(), QStringLiteral("002"));
        QTest::mouseClick(modi, Qt::LeftButton);
        QVERIFY(!no->isEnabled() && name->isEnabled() && room->isEnabled() && bz->isEnabled());
        // On Modify the number is locked and focus goes to the room list.
        QCOMPARE(w.focusWidget(), room);
        room->setCurrentIndex(1);
        app.prompts.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改手牌信息成功!"));
        // The room changes to B2 while SP_State 1 and SP_RCSL 3 are kept, and the grid stays on
        // row 1.
        QCOMPARE(db.query(QStringLiteral("select R_No,SP_State,SP_RCSL from SPXX where SP_No='002'")).rows,
                 (QVector<QVector<QVariant>>{{QStringLiteral("B2"), 1, 3}}));
        QCOMPARE(grid->currentDataRow(), 1);
        QCOMPARE(room->currentText(), QStringLiteral("B2"));
        app.prompts.clear();
        // Delete asks first, then refuses because the card is not free.
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(), (QStringList{QStringLiteral("确认要删除该手牌吗?"),
                                                   QStringLiteral("该手牌目前为非空闲状态，不能删除!")}));

        // The filter works on the rows as loaded: a card deleted elsewhere still shows, and is refused.
        db.exec(QStringLiteral("delete from SPXX where SP_No='003'"));
        filter->setCurrentIndex(2);
        QCOMPARE(shownNumbers(grid),
                 (QStringList{QStringLiteral("002"), QStringLiteral("003"), QStringLiteral("004")}));
        // Under B2 the grid lists 002 (moved there above), 003 and 004, so row 1 is the card that
        // was already removed from the table.
        grid->setCurrentDataRow(1);
        app.prompts.clear();
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("确认要删除该手牌吗?"), QStringLiteral("该手牌号不存在!")}));

        // A room with no cards leaves the list empty, which starts an add.
        filter->setCurrentIndex(3); // C3
        QCOMPARE(shownNumbers(grid), QStringList{});
        QVERIFY(no->isEnabled() && no->text().isEmpty());
        QVERIFY(!modi->isEnabled());
    }

    // These cards are inserted with only a number and a room, and deleting the middle one succeeds
    // with nothing queued. The grid stays on row 1, which now holds 003.
    void deleteFreeCardKeepsPosition() {
        TestApp app;
        app.db().exec(QStringLiteral("insert into K_Room(R_No) values('A1')"));
        app.db().exec(QStringLiteral("insert into SPXX(SP_No,R_No) values('001','A1'),('002','A1'),('003','A1')"));
        Tfrmxt_CZSZ w(*app.ctx);
        w.show();
        auto *grid = w.findChild<DataGrid *>();
        grid->setCurrentDataRow(1);
        QTest::mouseClick(child<QPushButton>(w, "btnDel"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("手牌删除成功!"));
        QCOMPARE(grid->currentDataRow(), 1);
        QCOMPARE(child<QLineEdit>(w, "edtSP_No")->text(), QStringLiteral("003"));
    }
};

QTEST_MAIN(TestHandCardsWindow)
#include "tst_uxt_CZSZ.moc"
