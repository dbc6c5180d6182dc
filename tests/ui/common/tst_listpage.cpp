/*
 * Tests ListPage tools, search bar, grid and reload, the outcome presenter, the debug-build stop
 * on an unknown name, and confirmThroughPrompts. The page tests fill a one-column grid from
 * numbers, drive it with simulated clicks and keys, and check the callbacks in order, the kept
 * current row, and the prompts recorded by TestApp. The missing-name test runs this same
 * executable again as a child with TARVEL_STOP_ON set. The fatal stop happens in that child, and
 * the parent only reads its exit status and output.
 */
#include "testsupport.h"

#include "app/refusal.h"
#include "common/datagrid.h"
#include "common/listpage.h"
#include "common/outcomeview.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// One column "No" whose data row i holds the text i+1, e.g. numbers(3) gives "1", "2", "3";
// numbers(0) gives no rows.
RowSet numbers(int n) {
    RowSet rs;
    rs.columns = {QStringLiteral("No")};
    for (int i = 0; i < n; ++i)
        rs.rows.push_back({QString::number(i + 1)});
    return rs;
}
} // namespace

class TestListPage : public QObject {
    Q_OBJECT
private slots:
    void toolsSearchAndRowsRunTheirCallbacks() {
        TestApp app;
        ListPage page(*app.ctx);
        QStringList ran;
        page.addTool({QStringLiteral("增加"), QStringLiteral("tbtnAdd"), [&] { ran << QStringLiteral("add"); }});
        // The fourth field, false, makes this tool start hidden; it still runs its callback once
        // it is made visible.
        QToolButton *hidden = page.addTool(
            {QStringLiteral("入库"), QStringLiteral("tbtnIn"), [&] { ran << QStringLiteral("in"); }, false});
        QToolButton *modify = page.addTool({QStringLiteral("修改"), QStringLiteral("tbtnModify"), {}});
        ListPage::Search search;
        search.fieldsName = QStringLiteral("cmbField");
        search.fields = {QStringLiteral("名称"), QStringLiteral("简称")};
        search.textName = QStringLiteral("edtText");
        search.buttonCaption = QStringLiteral("查询");
        search.buttonName = QStringLiteral("btnFind");
        search.run = [&](int field, const QString &text) { ran << QStringLiteral("find %1 %2").arg(field).arg(text); };
        page.setSearch(search);
        page.onActivated([&] { ran << QStringLiteral("open"); });
        page.grid()->gridModel()->setColumns({{QStringLiteral("编号"), QStringLiteral("No")}});
        QVERIFY(page.reload(QStringLiteral("刷新"), [] { return numbers(3); }));
        page.show();

        QVERIFY(hidden->isHidden());
        page.setToolVisible(hidden, true);
        QCoreApplication::sendPostedEvents(); // the toolbar lays out its buttons on its next layout pass
        QVERIFY(!hidden->isHidden());
        page.setToolCaption(modify, QStringLiteral("导出(&E)"));
        QCOMPARE(modify->text(), QStringLiteral("导出(&E)"));
        // The accessible name drops the "(&E)" accelerator part and keeps only the caption text.
        QCOMPARE(modify->accessibleName(), QStringLiteral("导出"));

        QTest::mouseClick(child<QToolButton>(page, "tbtnAdd"), Qt::LeftButton);
        QTest::mouseClick(hidden, Qt::LeftButton);
        child<QComboBox>(page, "cmbField")->setCurrentIndex(1);
        auto *text = child<QLineEdit>(page, "edtText");
        QTest::keyClicks(text, QStringLiteral("ab"));
        // Return in the text box and a click on the search button each call search.run with the
        // combo index and the text, which gives the two "find 1 ab" entries.
        QTest::keyClick(text, Qt::Key_Return);
        QTest::mouseClick(child<QPushButton>(page, "btnFind"), Qt::LeftButton);
        // Data row 1 is the second row, whose No is "2"; the activated signal then runs the
        // onActivated callback.
        page.grid()->setCurrentDataRow(1);
        emit page.grid()->activated(page.grid()->currentIndex());
        QCOMPARE(ran, (QStringList{"add", "in", "find 1 ab", "find 1 ab", "open"}));
        QCOMPARE(page.currentValue(QStringLiteral("No")).toString(), QStringLiteral("2"));
        QCOMPARE(child<QComboBox>(page, "cmbField")->accessibleName(), QStringLiteral("查询条件"));
        QCOMPARE(text->accessibleName(), QStringLiteral("查询内容"));
    }

    // A reload keeps the row number, or takes the last row when the list got shorter; a failing
    // load leaves the rows as they were.
    void reloadKeepsTheRow_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("after");
        QTest::newRow("same length") << 2 << 5 << 2;
        // Row 4 of five becomes the last row, 2, when only three rows come back; an empty result
        // leaves no current row (-1).
        QTest::newRow("shorter") << 4 << 3 << 2;
        QTest::newRow("empty") << 1 << 0 << -1;
    }
    void reloadKeepsTheRow() {
        QFETCH(int, before);
        QFETCH(int, rows);
        QFETCH(int, after);
        TestApp app;
        ListPage page(*app.ctx);
        page.grid()->gridModel()->setColumns({{QStringLiteral("编号"), QStringLiteral("No")}});
        page.reload(QStringLiteral("刷新"), [] { return numbers(5); });
        page.grid()->setCurrentDataRow(before);
        QVERIFY(page.reload(QStringLiteral("刷新"), [rows] { return numbers(rows); }));
        QCOMPARE(page.grid()->currentDataRow(), after);
        QCOMPARE(page.hasCurrentRow(), after >= 0);

        // A throwing loader makes reload return false and leaves the previous rows in place, and
        // its prompt names the action passed to reload.
        QVERIFY(!page.reload(QStringLiteral("刷新"), []() -> RowSet { throw std::runtime_error("gone"); }));
        QCOMPARE(page.grid()->gridModel()->dataRowCount(), rows);
        QVERIFY(app.prompts.lastText().startsWith(QStringLiteral("刷新失败：")));
    }

    void aThrowingToolIsReportedByItsCaption() {
        TestApp app;
        ListPage page(*app.ctx);
        int runs = 0;
        // The failure prompt names the tool by its caption without the "(&D)" accelerator, and the
        // Constraint kind adds its own second line.
        page.addTool({QStringLiteral("删除(&D)"), QStringLiteral("tbtnDel"), [&] {
                          if (++runs == 1)
                              throw DbError(QStringLiteral("constraint failed"), DbError::Kind::Constraint);
                      }});
        page.show();
        QTest::mouseClick(child<QToolButton>(page, "tbtnDel"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(),
                 QStringLiteral("删除失败：数据库操作出错，操作未完成。\n数据与已有记录冲突。"));
        // The second click runs the callback again; it does not throw, so no further prompt is
        // added.
        QTest::mouseClick(child<QToolButton>(page, "tbtnDel"), Qt::LeftButton);
        QCOMPARE(runs, 2);
        QCOMPARE(app.prompts.shown.size(), 1);
    }

    // The outcome presenter: the message with its icon, the focus on the named control.
    void outcomeShowsAndFocuses_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("focused"); // the control that has the focus afterwards
        QTest::addColumn<bool>("selected");
        QTest::newRow("refusal on an edit") << false << "请输入名称!" << int(Prompts::Icon::Warning) << "edtName"
                                            << "edtName" << true;
        QTest::newRow("refusal on a spin box") << false << "请输入数量!" << int(Prompts::Icon::Information) << "spnQty"
                                               << "spnQty" << false;
        // Focus moves to the named control only on a refusal that names one, and only the line
        // edit gets its text selected. With no control named, or on success, focus stays on
        // edtOther. An empty message shows no prompt at all.
        QTest::newRow("refusal without a control") << false << "删除失败!" << int(Prompts::Icon::Error) << ""
                                                   << "edtOther" << false;
        QTest::newRow("declined") << false << "" << 0 << ""
                                  << "edtOther" << false;
        QTest::newRow("success") << true << "保存成功!" << int(Prompts::Icon::Information) << "edtName"
                                 << "edtOther" << false;
    }
    void outcomeShowsAndFocuses() {
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(int, icon);
        QFETCH(QString, focus);
        QFETCH(QString, focused);
        QFETCH(bool, selected);
        TestApp app;
        QWidget w;
        auto *name = new QLineEdit(QStringLiteral("旧名"), &w);
        name->setObjectName(QStringLiteral("edtName"));
        auto *qty = new QSpinBox(&w);
        qty->setObjectName(QStringLiteral("spnQty"));
        auto *other = new QLineEdit(&w);
        other->setObjectName(QStringLiteral("edtOther"));
        auto *v = new QVBoxLayout(&w);
        for (QWidget *c : {static_cast<QWidget *>(name), static_cast<QWidget *>(qty), static_cast<QWidget *>(other)})
            v->addWidget(c);
        w.show();
        // The window must be active for setFocus and focusWidget to reflect real focus.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        other->setFocus();
        Outcome o{ok, message, Prompts::Icon(icon), focus, {}};
        QCOMPARE(outcome::show(*app.ctx, &w, o), ok);
        if (message.isEmpty()) {
            QVERIFY(app.prompts.shown.isEmpty());
        } else {
            QCOMPARE(app.prompts.shown.size(), 1);
            QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
            QCOMPARE(int(app.prompts.shown[0].icon), icon);
            QCOMPARE(app.prompts.lastText(), message);
        }
        QCOMPARE(w.focusWidget()->objectName(), focused);
        QCOMPARE(name->selectedText() == QStringLiteral("旧名"), selected);
    }

    // A name that does not exist is a programming error: a debug build stops and names it.
    void debugBuildStopsOnAMissingName_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("named");
        QTest::newRow("grid field") << "field"
                                    << "CardNumber";
        QTest::newRow("outcome control") << "control"
                                         << "edtMissing";
    }
    void debugBuildStopsOnAMissingName() {
#ifdef NDEBUG
        QSKIP("a release build goes on");
#endif
        QFETCH(QString, what);
        QFETCH(QString, named);
        // A non-empty variable marks the child run, which performs only the step that should stop
        // the process.
        const QString child = qEnvironmentVariable("TARVEL_STOP_ON");
        if (!child.isEmpty()) {
            // The child run: this is meant to stop the process.
            if (child == QStringLiteral("field")) {
                GridModel m;
                m.setColumns({{QStringLiteral("卡号"), QStringLiteral("CardNumber")}});
                // The rows lack CardNumber, the field a column asks for, so a debug build must
                // stop and name that field.
                m.setRows(RowSet{{QStringLiteral("CardID")}, {}});
            } else {
                TestApp app;
                QWidget w;
                // The refusal names a control that w does not contain.
                outcome::show(*app.ctx, &w, Outcome::refuse(QStringLiteral("请输入!"), QStringLiteral("edtMissing")));
            }
            return;
        }
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVEL_STOP_ON"), what);
        env.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
        env.insert(QStringLiteral("QTEST_DISABLE_CORE_DUMP"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels); // the test log carries the fatal message
        // The argument "function:tag" makes the child run only this row. The disabled stack and
        // core dumps keep its output short, and a fatal stop must end it with CrashExit within 60
        // seconds.
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("debugBuildStopsOnAMissingName:") + QString::fromLatin1(QTest::currentDataTag())});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        const QString out = QString::fromUtf8(p.readAll());
        QVERIFY2(out.contains(named), qPrintable(out));
    }

    void confirmAsksThroughThePrompts() {
        TestApp app;
        // Only one answer is queued: the first ask returns false, and the second, with the queue
        // empty, is expected to return true.
        app.prompts.answers.enqueue(false);
        const Confirm ask = confirmThroughPrompts(*app.ctx, Prompts::Button::No, QStringLiteral("系统提示"));
        QVERIFY(!ask(QStringLiteral("是否删除?")));
        QVERIFY(ask(QStringLiteral("是否删除?")));
        QCOMPARE(app.prompts.shown.size(), 2);
        QCOMPARE(app.prompts.shown[0].kind, QStringLiteral("question"));
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("系统提示"));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("是否删除?"));
    }
};

QTEST_MAIN(TestListPage)
#include "tst_listpage.moc"
