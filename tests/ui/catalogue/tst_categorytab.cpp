/*
 * Drives the category tab through a full add, modify and delete cycle and checks the edit fields,
 * the grid and the ItemFL table after each step. The tab works as an inline editor: the grid's
 * current row feeds the fields, Add and Modify unlock them, and Save asks for confirmation before
 * writing. Prompts raised along the way are read back from app.prompts. All steps share one tab
 * and one database, so each block depends on the rows the earlier blocks left behind.
 */
#include "testsupport.h"

#include "app/database.h"
#include "catalogue/categorytab.h"
#include "common/datagrid.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestCategoryTab : public QObject {
    Q_OBJECT
private slots:
    void addModifyDelete() {
        TestApp app;
        Database &db = app.db();
        CategoryTab tab(*app.ctx);
        tab.show();
        auto *grid = child<DataGrid>(tab, "DBGridEhFL");
        auto *code = child<QLineEdit>(tab, "edtFLH");
        auto *name = child<QLineEdit>(tab, "edtFLM");
        auto *service = child<QCheckBox>(tab, "chkFLLB");
        auto *add = child<QPushButton>(tab, "btnAdd");
        auto *modi = child<QPushButton>(tab, "btnModi");
        auto *del = child<QPushButton>(tab, "btnDel");
        auto *save = child<QPushButton>(tab, "btnSave");
        // The checkbox caption and the three column headers are fixed texts. Column 2 shows the
        // stored 0/1 flag as a word, as the checks on displayText(…, 2) further down confirm.
        QCOMPARE(service->text(), QStringLiteral("是否为服务类"));
        const GridModel *m = grid->gridModel();
        QCOMPARE(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("分类编号"));
        QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("分类名"));
        QCOMPARE(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("是否服务类"));

        // Empty list: an add is under way.
        QVERIFY(code->isEnabled() && name->isEnabled() && service->isEnabled() && !modi->isEnabled());
        QCOMPARE(tab.focusWidget(), code);
        // Saving with an empty code gives exactly one prompt and no confirmation question, so the
        // code check runs before the question is asked.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("请填写分类编号!")});
        QTest::keyClicks(code, QStringLiteral("01"));
        name->insert(QStringLiteral("洗浴"));
        service->setChecked(true);
        // Prompts are cleared before each save, so texts() holds only that save's messages: the
        // confirmation question followed by the success notice.
        app.prompts.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("确认要增加分类吗?"), QStringLiteral("增加分类成功!")}));
        // Add resets the fields, including unticking the flag, before the second category is
        // typed.
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(!service->isChecked() && code->text().isEmpty());
        QTest::keyClicks(code, QStringLiteral("02"));
        name->insert(QStringLiteral("饮料"));
        QTest::mouseClick(save, Qt::LeftButton);
        // After the second save the grid holds both rows and points at the one just added, row 1.
        // The flags stored as 1 and 0 appear as the two words checked in column 2.
        QCOMPARE(m->dataRowCount(), 2);
        QCOMPARE(grid->currentDataRow(), 1);
        QCOMPARE(m->displayText(0, 2), QStringLiteral("是"));
        QCOMPARE(m->displayText(1, 2), QStringLiteral("否"));
        QCOMPARE(db.query(QStringLiteral("select FLH,FLM,FLLB from ItemFL")).rows,
                 (QVector<QVector<QVariant>>{{QStringLiteral("01"), QStringLiteral("洗浴"), 1},
                                             {QStringLiteral("02"), QStringLiteral("饮料"), 0}}));

        // Modifying: the code is read-only, the flag takes the focus.
        grid->setCurrentDataRow(0);
        // Outside an edit the fields mirror the current row but stay locked, so the flag shows row
        // 0's ticked state while it is disabled.
        QVERIFY(service->isChecked() && !service->isEnabled());
        QTest::mouseClick(modi, Qt::LeftButton);
        QVERIFY(!code->isEnabled() && name->isEnabled() && service->isEnabled());
        QCOMPARE(tab.focusWidget(), service);
        service->setChecked(false);
        name->setText(QStringLiteral("足疗"));
        app.prompts.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("确认要修改该分类名吗?"), QStringLiteral("修改分类信息成功!")}));
        // The modify keeps the current row at 0, and the grid picks up the new name and the
        // cleared flag.
        QCOMPARE(grid->currentDataRow(), 0);
        QCOMPARE(m->displayText(0, 1), QStringLiteral("足疗"));
        QCOMPARE(m->displayText(0, 2), QStringLiteral("否"));

        // A category with items stays; one without goes, and the list keeps its row number.
        db.exec(QStringLiteral("insert into ConsumeItemInfo(ItemFL,Description) values('02','可乐')"));
        // The item inserted directly into ConsumeItemInfo belongs to category 02. The delete still
        // asks first, and only then reports the refusal.
        grid->setCurrentDataRow(1);
        app.prompts.clear();
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(), (QStringList{QStringLiteral("确认要删除该分类吗?"),
                                                   QStringLiteral("该分类下已经设置了商品，不能删除!")}));
        grid->setCurrentDataRow(0);
        app.prompts.clear();
        // The queued false answers the confirmation No, so nothing is deleted. With the queue
        // empty, the next click goes through.
        app.prompts.answers.enqueue(false);
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("确认要删除该分类吗?")});
        QCOMPARE(m->dataRowCount(), 2);
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("分类删除成功!"));
        QCOMPARE(m->dataRowCount(), 1);
        // Deleting row 0 of two keeps the current row number at 0, which now holds the remaining
        // category 02, and the code field follows it.
        QCOMPARE(grid->currentDataRow(), 0);
        QCOMPARE(code->text(), QStringLiteral("02"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from ItemFL")).toInt(), 1);

        // reload() reads rows written elsewhere.
        db.exec(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values('03','按摩',1)"));
        // reload() re-reads ItemFL, so the row written directly appears, giving two rows, while
        // the current row stays at 0.
        tab.reload();
        QCOMPARE(m->dataRowCount(), 2);
        QCOMPARE(grid->currentDataRow(), 0);
    }
};

QTEST_MAIN(TestCategoryTab)
#include "tst_categorytab.moc"
