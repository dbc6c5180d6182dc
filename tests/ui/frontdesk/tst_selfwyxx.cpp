/*
 * Drives the attendant picker dialog TfrmJB_Selfwyxx through its widgets, against a database
 * seeded by fixture. The tests cover the listing, the number/name search with the state filter,
 * the busy-attendant question and the SelectAttendant wrapper. Each slot builds its own TestApp,
 * so rows and recorded prompts never carry over between tests. Widgets are found by object name
 * through child<>. Answers to questions are queued on app.prompts before the click that raises
 * them.
 */
#include "testsupport.h"

#include "common/datagrid.h"
#include "frontdesk/uJB_Selfwyxx.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// The sex, level and ID number are fixed. busy goes into gzcs: the tests treat 0 as free and any
// nonzero value (1 or 2 here) as busy, as the state column and the filter results show.
void addAttendant(Database &db, const QString &no, const QString &name, int busy) {
    db.exec(QStringLiteral("insert into fwyxx(fwbh,fwy,xb,fwyjb,zjhm,gzcs) values(:no,:name,'女','一级','110',:busy)"),
            {{QStringLiteral(":no"), no}, {QStringLiteral(":name"), name}, {QStringLiteral(":busy"), busy}});
}

// Four attendants, two of them busy; the numbers hold a wildcard and a letter case to match literally.
void fixture(Database &db) {
    addAttendant(db, QStringLiteral("A01"), QStringLiteral("Lily"), 0);
    addAttendant(db, QStringLiteral("a02"), QStringLiteral("lucy"), 2);
    addAttendant(db, QStringLiteral("B_1"), QStringLiteral("小红"), 0);
    addAttendant(db, QStringLiteral("BX1"), QStringLiteral("小兰"), 1);
}

// Reads column 0, the number, of every data row in grid order, so a comparison checks the order as
// well as which rows are shown.
QStringList numbers(const DataGrid *g) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, 0);
    return out;
}

// Returns the colour of the number cell's foreground brush; the tests expect green for a free row
// and red for a busy one.
QColor textColor(const DataGrid *g, int row) {
    return g->gridModel()->data(g->gridModel()->index(row, 0), Qt::ForegroundRole).value<QBrush>().color();
}
} // namespace

class TestSelfwyxx : public QObject {
    Q_OBJECT
private slots:
    // The rows come in fixture insertion order; column 5 shows the state text derived from gzcs.
    void listShowsStateAndColours() {
        TestApp app;
        fixture(app.db());
        TfrmJB_Selfwyxx d(*app.ctx);
        QCOMPARE(d.windowTitle(), QStringLiteral("服务员选择"));
        DataGrid *g = d.grid();
        GridModel *m = g->gridModel();
        QStringList titles;
        for (int c = 0; c < m->columnCount(); ++c)
            titles << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(titles, (QStringList{"服务员编号", "服务员名", "性别", "服务员级别", "证件号码", "服务员状态"}));
        QCOMPARE(numbers(g), (QStringList{"A01", "a02", "B_1", "BX1"}));
        QCOMPARE(m->displayText(0, 5), QStringLiteral("空闲"));
        QCOMPARE(m->displayText(1, 5), QStringLiteral("正忙"));
        QCOMPARE(textColor(g, 0), QColor(0x00, 0x80, 0x00));
        QCOMPARE(textColor(g, 1), QColor(0xFF, 0x00, 0x00));
        QCOMPARE(child<QComboBox>(d, "tseCmbo")->currentText(), QStringLiteral("所有服务员"));
        QCOMPARE(child<QLineEdit>(d, "tsedtBH")->accessibleName(), QStringLiteral("编号:"));
        QCOMPARE(child<QLineEdit>(d, "tsedtXM")->accessibleName(), QStringLiteral("姓名:"));
    }

    // The search runs on "查询" or Enter; the state filter applies at once and on every search.
    void searchAndStateFilter_data() {
        // Columns: the text for the number box tsedtBH, the text for the name box tsedtXM, the
        // tseCmbo index (0 all, 1 free, 2 busy, going by the rows below) and the numbers expected
        // after the search.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("number prefix ignoring case") << "a"
                                                     << "" << 0 << QStringList{"A01", "a02"};
        // "B_" must not match BX1, so the underscore is compared as a plain character and not as a
        // one-character wildcard.
        QTest::newRow("underscore is literal") << "B_"
                                               << "" << 0 << QStringList{"B_1"};
        QTest::newRow("percent is literal") << "%"
                                            << "" << 0 << QStringList{};
        QTest::newRow("name prefix ignoring case") << ""
                                                   << "L" << 0 << QStringList{"A01", "a02"};
        QTest::newRow("Chinese name") << ""
                                      << "小" << 0 << QStringList{"B_1", "BX1"};
        QTest::newRow("number and name") << "b"
                                         << "小兰" << 0 << QStringList{"BX1"};
        QTest::newRow("free") << ""
                              << "" << 1 << QStringList{"A01", "B_1"};
        QTest::newRow("busy") << ""
                              << "" << 2 << QStringList{"a02", "BX1"};
        QTest::newRow("busy among a search") << "a"
                                             << "" << 2 << QStringList{"a02"};
    }
    // Before Enter, typed text has no effect: the fixture has two free and two busy attendants, so
    // the count is 4 for "all" and 2 for either state.
    void searchAndStateFilter() {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(int, state);
        QFETCH(QStringList, shown);
        TestApp app;
        fixture(app.db());
        TfrmJB_Selfwyxx d(*app.ctx);
        d.show();
        child<QLineEdit>(d, "tsedtBH")->setText(number);
        child<QLineEdit>(d, "tsedtXM")->insert(name);
        child<QComboBox>(d, "tseCmbo")->setCurrentIndex(state);
        // Typed but not searched yet: the state filter alone.
        if (!number.isEmpty() || !name.isEmpty())
            QCOMPARE(numbers(d.grid()).size(), state == 0 ? 4 : 2);
        // Enter in the name box runs the search with both boxes.
        QTest::keyClick(child<QLineEdit>(d, "tsedtXM"), Qt::Key_Return);
        QCOMPARE(numbers(d.grid()), shown);
        // Searching again reads rows added meanwhile.
        addAttendant(app.db(), number + QStringLiteral("9"), name + QStringLiteral("新"), state == 2 ? 1 : 0);
        // Pressing btnQuery must re-read the table rather than refilter rows already loaded.
        QTest::mouseClick(child<QPushButton>(d, "btnQuery"), Qt::LeftButton);
        QCOMPARE(numbers(d.grid()).size(), shown.size() + 1);
    }

    void chooseFreeBusyAndNone() {
        TestApp app;
        fixture(app.db());
        TfrmJB_Selfwyxx d(*app.ctx);
        d.show();
        DataGrid *g = d.grid();

        // A busy attendant: asked under "系统提示" with No preselected; No keeps the picker open.
        g->setCurrentDataRow(1);
        // Queues a No for the question that the OK click is expected to raise.
        app.prompts.answers.enqueue(false);
        QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
        QCOMPARE(app.prompts.shown.size(), 1);
        const RecordingPrompts::Shown asked = app.prompts.shown.last();
        QCOMPARE(asked.kind, QStringLiteral("question"));
        QCOMPARE(asked.title, QStringLiteral("系统提示"));
        QCOMPARE(asked.text, QStringLiteral("当前服务员正忙，是否仍要选择该服务员?"));
        QCOMPARE(asked.defaultButton, Prompts::Button::No);
        // After No the dialog is neither accepted nor closed with a choice, so OK can be pressed
        // again on the same instance.
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(d.chosen().isEmpty());
        // This time Yes is queued, so the same busy row is taken.
        app.prompts.answers.enqueue(true);
        QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.chosen(), QStringLiteral("a02"));

        // A free one is taken at once by a double-click, without a question.
        TfrmJB_Selfwyxx d2(*app.ctx);
        d2.show();
        // Clears the prompts so the emptiness check below covers only d2's double-click.
        app.prompts.clear();
        // Row 2 is B_1, which is free, so no question is expected.
        const QRect cell = d2.grid()->visualRect(d2.grid()->gridModel()->index(2, 0));
        // As a mouse sends it: the press of the first click, then the double-click.
        QTest::mousePress(d2.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(d2.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(app.prompts.shown.isEmpty());
        QCOMPARE(d2.chosen(), QStringLiteral("B_1"));

        // Nothing left after the filter.
        TfrmJB_Selfwyxx d3(*app.ctx);
        d3.show();
        // No fixture number starts with "Z", so the grid is empty when OK is pressed.
        child<QLineEdit>(d3, "tsedtBH")->setText(QStringLiteral("Z"));
        QTest::mouseClick(child<QPushButton>(d3, "btnQuery"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(d3, "btnOk"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("没有可选择的服务员!"));
        QCOMPARE(app.prompts.shown.last().title, QStringLiteral("提示"));
        QCOMPARE(d3.result(), int(QDialog::Rejected));
    }

    void selectAttendantReturnsTheChoice() {
        TestApp app;
        fixture(app.db());
        // The hook works the dialog that SelectAttendant opens: it selects row 2 (B_1, free),
        // presses OK and returns the dialog's result.
        ModalHookGuard hook([](QDialog &d) {
            auto &picker = dynamic_cast<TfrmJB_Selfwyxx &>(d);
            picker.grid()->setCurrentDataRow(2);
            QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
            return d.result();
        });
        // The "stale" preset shows that the out-parameter is overwritten with the chosen number
        // when the call returns 1.
        QString number = QStringLiteral("stale");
        QCOMPARE(SelectAttendant(*app.ctx, nullptr, number), 1);
        QCOMPARE(number, QStringLiteral("B_1"));

        // On cancel, the return is anything but 1 and the number is emptied, not left at its last
        // value.
        hook.set([](QDialog &d) {
            QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
            return d.result();
        });
        QVERIFY(SelectAttendant(*app.ctx, nullptr, number) != 1);
        QVERIFY(number.isEmpty());
    }
};

QTEST_MAIN(TestSelfwyxx)
#include "tst_selfwyxx.moc"
