/*
 * Drives the room settings window through a TestApp whose prompts record each message and answer
 * from a queue, checking add, modify and delete against both the grid and the K_Room table. The
 * first test walks one window through its whole life, so each section starts from the rows,
 * current row and mode the previous section left. The other tests check that Enter moves the focus
 * toward the save button, and that the registered tiles open the room window and a second window
 * as modal dialogs.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/tileregistry.h"
#include "catalogue/uxt_FJSZ.h"
#include "common/datagrid.h"
#include "common/modal.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Clicks the centre of the row's first cell in the viewport, so the grid gets a real mouse press
// rather than a programmatic row change.
void clickRow(DataGrid *grid, int row) {
    const QRect cell = grid->visualRect(grid->gridModel()->index(row, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}
} // namespace

class TestRoomsWindow : public QObject {
    Q_OBJECT
private slots:
    // The sections below share one window and one database, so they must run in this order.
    void addModifyDelete() {
        TestApp app;
        Tfrmxt_FJSZ w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("房间设置"));
        auto *grid = w.findChild<DataGrid *>();
        auto *no = child<QLineEdit>(w, "edtR_No");
        auto *name = child<QLineEdit>(w, "edtR_Name");
        auto *bz = child<QLineEdit>(w, "edtBZ");
        auto *add = child<QPushButton>(w, "btnAdd");
        auto *modi = child<QPushButton>(w, "btnModi");
        auto *del = child<QPushButton>(w, "btnDel");
        auto *save = child<QPushButton>(w, "btnSave");
        QVERIFY(grid);
        QCOMPARE(save->text(), QStringLiteral("保存(&S)"));

        // An empty list starts an add.
        QVERIFY(no->isEnabled() && name->isEnabled() && bz->isEnabled());
        QVERIFY(!modi->isEnabled());
        // Typed with surrounding spaces; the query below still finds R_No '101', so the stored
        // number is trimmed.
        QTest::keyClicks(no, QStringLiteral(" 101 "));
        name->insert(QStringLiteral("标准间"));
        // No answer is queued, yet the success message and the stored row show that the
        // confirmation was accepted.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("确认要增加房间吗?"), QStringLiteral("增加房间成功!")}));
        QCOMPARE(app.prompts.shown[1].title, QStringLiteral("提示"));
        QCOMPARE(app.prompts.shown[1].icon, Prompts::Icon::Information);
        QCOMPARE(app.db().scalar(QStringLiteral("select R_Name from K_Room where R_No='101'")).toString(),
                 QStringLiteral("标准间"));
        // After a successful add the inputs lock and modify becomes available.
        QVERIFY(!no->isEnabled() && !name->isEnabled());
        QVERIFY(modi->isEnabled());

        // A second room lands on the last row; a duplicate is refused with the number selected.
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(no->text().isEmpty());
        QTest::keyClicks(no, QStringLiteral("101"));
        QTest::keyClicks(name, QStringLiteral("x"));
        app.prompts.clear();
        // A duplicate number brings only the refusal with no confirmation, and the number gets the
        // focus with its text selected so it can be retyped at once.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("该房间号已经存在!")});
        QCOMPARE(w.focusWidget(), no);
        QCOMPARE(no->selectedText(), QStringLiteral("101"));
        no->setText(QStringLiteral("102"));
        bz->insert(QStringLiteral("二楼"));
        app.prompts.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("增加房间成功!"));
        // The new room is the second of two rows, it becomes current, and the inputs show it.
        QCOMPARE(grid->gridModel()->dataRowCount(), 2);
        QCOMPARE(grid->currentDataRow(), 1);
        QCOMPARE(no->text(), QStringLiteral("102"));
        // Display column 2 holds what was typed into edtBZ.
        QCOMPARE(grid->gridModel()->displayText(1, 2), QStringLiteral("二楼"));

        // Modify the first row: the number stays disabled, the name takes the focus.
        grid->setCurrentDataRow(0);
        QCOMPARE(no->text(), QStringLiteral("101"));
        QTest::mouseClick(modi, Qt::LeftButton);
        QVERIFY(!no->isEnabled() && name->isEnabled() && bz->isEnabled());
        QCOMPARE(w.focusWidget(), name);
        name->setText(QStringLiteral("豪华间"));
        app.prompts.clear();
        // The queued No is consumed by this save, so the next save finds the queue empty again.
        app.prompts.answers.enqueue(false); // first answer No: nothing changes
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("确认要修改房间信息吗?")});
        QCOMPARE(app.db().scalar(QStringLiteral("select R_Name from K_Room where R_No='101'")).toString(),
                 QStringLiteral("标准间"));
        // No answer is queued this time, so the change goes through.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改房间信息成功!"));
        QCOMPARE(app.db().scalar(QStringLiteral("select R_Name from K_Room where R_No='101'")).toString(),
                 QStringLiteral("豪华间"));
        // After a modify the current row stays on the modified room.
        QCOMPARE(grid->currentDataRow(), 0);
        QCOMPARE(grid->gridModel()->displayText(0, 1), QStringLiteral("豪华间"));

        // Delete while adding is refused without a question; a room with hand cards stays.
        QTest::mouseClick(add, Qt::LeftButton);
        app.prompts.clear();
        // Delete during an add is refused before any confirmation is asked.
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("正在增加房间，不可执行删除操作!")});
        // A row in SPXX that refers to room 101 blocks its deletion below.
        app.db().exec(QStringLiteral("insert into SPXX(SP_No,R_No) values('001','101')"));
        clickRow(grid, 0); // clicking the row it is on ends the add and shows the row again
        QVERIFY(!no->isEnabled());
        QCOMPARE(no->text(), QStringLiteral("101"));
        app.prompts.clear();
        QTest::mouseClick(del, Qt::LeftButton);
        // The confirmation comes first and the refusal after it, so the dependent rows are checked
        // only once the user agrees.
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("确认要删除该房间吗?"), QStringLiteral("该房间有手牌，不能删除!")}));

        // Deleting the last row positions on the new last row; emptying the list starts an add.
        grid->setCurrentDataRow(1);
        app.prompts.clear();
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("房间删除成功!"));
        QCOMPARE(grid->gridModel()->dataRowCount(), 1);
        // Deleting the last row moves the current row to the new last row, index 0.
        QCOMPARE(grid->currentDataRow(), 0);
        QCOMPARE(no->text(), QStringLiteral("101"));
        // Clearing SPXX lets room 101 be deleted.
        app.db().exec(QStringLiteral("delete from SPXX"));
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("房间删除成功!"));
        QCOMPARE(grid->gridModel()->dataRowCount(), 0);
        // An empty list puts the window back into add mode.
        QVERIFY(no->isEnabled() && !modi->isEnabled());
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 0);
    }

    // Enter in the number moves to the name, and Enter in the last input moves to the save button.
    void enterMovesToSave() {
        TestApp app;
        Tfrmxt_FJSZ w(*app.ctx);
        w.show();
        auto *no = child<QLineEdit>(w, "edtR_No");
        auto *bz = child<QLineEdit>(w, "edtBZ");
        no->setFocus();
        QTest::keyClick(no, Qt::Key_Return);
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "edtR_Name"));
        bz->setFocus();
        QTest::keyClick(bz, Qt::Key_Return);
        QCOMPARE(w.focusWidget(), child<QPushButton>(w, "btnSave"));
    }

    void tilesOpenTheWindows() {
        TestApp app;
        TileRegistry registry;
        registerAllTiles(registry);
        QStringList opened;
        // Each dialog is recorded by object name and title instead of being shown, and rejected so
        // the open call returns without a user.
        ModalHookGuard hook([&](QDialog &dlg) {
            opened << dlg.objectName() + QLatin1Char(' ') + dlg.windowTitle();
            return int(QDialog::Rejected);
        });
        for (const char *tile : {"imgXT_FJSZ", "imgXT_FJCZSZ"}) {
            auto open = registry.find(QLatin1String(tile));
            // An empty lookup result fails the test, with the tile name as the message.
            QVERIFY2(open, tile);
            open(*app.ctx, nullptr);
        }
        // The expected order follows the order of the tile list above.
        QCOMPARE(opened, (QStringList{QStringLiteral("Tfrmxt_FJSZ 房间设置"), QStringLiteral("Tfrmxt_CZSZ 手牌设置")}));
    }
};

QTEST_MAIN(TestRoomsWindow)
#include "tst_uxt_FJSZ.moc"
