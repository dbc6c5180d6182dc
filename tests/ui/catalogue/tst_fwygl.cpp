/*
 * Exercises the attendant management window and its add/modify dialog against the fwyxx table. The
 * window opens the dialog modally. ModalHookGuard installs a callback that receives each dialog,
 * scripts it (mostly through fillAndSave) and returns its result, so each step sets a new hook
 * before clicking the window's button. Afterwards the checks read the grid, the prompts recorded
 * by the test app and the OpLog table. The last test renders the grid to PDF and opens the window
 * through the tile registry.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/tileregistry.h"
#include "catalogue/uxt_AddFWY.h"
#include "catalogue/uxt_FWYGL.h"
#include "common/datagrid.h"
#include "common/gridprinter.h"
#include "common/modal.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Collects column 0, the attendant number, of every data row from top to bottom, so both order and
// filtering can be compared as one list.
QStringList numbers(const DataGrid *g) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, 0);
    return out;
}

// Counts OpLog rows. Comparing the count before and after a refused save shows that nothing was
// logged.
int logCount(Database &db) {
    return db.scalar(QStringLiteral("select count(*) from OpLog")).toInt();
}

// Fills the dialog's fields and presses OK. A null no leaves the number field untouched, which the
// modify step relies on because the number is read-only there. The name and ID fields are cleared
// first so the new text replaces the old instead of being appended.
void fillAndSave(QDialog &d, const QString &no, const QString &name, const QString &sex, const QString &idKeys) {
    if (!no.isNull())
        child<QLineEdit>(d, "fedtID")->setText(no);
    auto *xm = child<QLineEdit>(d, "fedtXM");
    xm->clear();
    xm->insert(name); // typed text, not key clicks: the test keyboard knows ASCII only
    child<QComboBox>(d, "fcmbXB")->setCurrentText(sex);
    auto *zjh = child<QLineEdit>(d, "fedtZJH");
    zjh->clear();
    // The ID number is typed key by key so the field's input rules apply. The add step shows
    // letters being dropped: 12ab3 is stored as 123.
    QTest::keyClicks(zjh, idKeys);
    QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
}
} // namespace

class TestFwygl : public QObject {
    Q_OBJECT
private slots:
    void listAddModifyDelete() {
        TestApp app;
        // Logged in as admin, the add and delete buttons are visible. The seeded row with gzcs 1
        // is the one shown as busy in column 5.
        app.loginAs(QStringLiteral("admin"));
        app.db().exec(QStringLiteral("insert into fwyxx(fwbh,fwy,xb,gzcs) values('B01','忙人','男',1)"));
        Tfrmxt_FWYGL w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("服务员管理"));
        QVERIFY(child<QToolButton>(w, "tbtnOther")->isHidden());
        QVERIFY(!child<QToolButton>(w, "tbtnAdd")->isHidden());
        QVERIFY(!child<QToolButton>(w, "tbtndel")->isHidden());
        auto *filter = child<QLineEdit>(w, "edtFWYBH");
        QCOMPARE(w.focusWidget(), filter);
        auto *g = w.grid();
        QCOMPARE(g->objectName(), QStringLiteral("DBGridEh1"));
        QCOMPARE(g->gridModel()->displayText(0, 5), QStringLiteral("正忙"));

        ModalHookGuard hook;
        QStringList captions;
        // Add: the ID number takes digits only.
        hook.set([&](QDialog &d) {
            captions << d.windowTitle();
            fillAndSave(d, QStringLiteral("A01"), QStringLiteral("小红"), QStringLiteral("男"),
                        QStringLiteral("12ab3"));
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnAdd"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("增加服务员成功!"));
        // The new row is appended after the seeded B01, and a new attendant starts as free in
        // column 5.
        QCOMPARE(numbers(g), (QStringList{"B01", "A01"}));
        QCOMPARE(g->gridModel()->displayText(1, 2), QStringLiteral("男"));
        QCOMPARE(g->gridModel()->displayText(1, 4), QStringLiteral("123"));
        QCOMPARE(g->gridModel()->displayText(1, 5), QStringLiteral("空闲"));

        // A taken number keeps the dialog open; cancelling then changes nothing.
        const int logs = logCount(app.db());
        int results = -1;
        // a01 differs from the stored A01 only in case, yet it is refused as taken, so the number
        // check ignores case. The refusal leaves the dialog open with a Rejected result, and
        // Cancel then closes it.
        hook.set([&](QDialog &d) {
            fillAndSave(d, QStringLiteral("a01"), QStringLiteral("重复"), QStringLiteral("女"), {});
            results = d.result();
            QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnAdd"), Qt::LeftButton);
        QCOMPARE(results, int(QDialog::Rejected));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("您输入的服务员编号已被使用,请输入别的编号!"));
        // No new log entry and still two rows: a refused, then cancelled add writes nothing.
        QCOMPARE(logCount(app.db()), logs);
        QCOMPARE(numbers(g).size(), 2);

        // Modify the current row: number shown and fixed, fields loaded.
        g->setCurrentDataRow(1);
        QString loadedName, loadedSex;
        bool numberFixed = false;
        // In modify mode the dialog arrives with the number read-only and the current row's name
        // and sex already loaded. Those values are captured inside the hook and checked after the
        // click returns.
        hook.set([&](QDialog &d) {
            captions << d.windowTitle();
            auto *id = child<QLineEdit>(d, "fedtID");
            numberFixed = id->isReadOnly() && id->text() == QStringLiteral("A01");
            loadedName = child<QLineEdit>(d, "fedtXM")->text();
            loadedSex = child<QComboBox>(d, "fcmbXB")->currentText();
            fillAndSave(d, QString(), QStringLiteral("小兰"), QStringLiteral("女"), QStringLiteral("9"));
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnModify"), Qt::LeftButton);
        QVERIFY(numberFixed);
        QCOMPARE(loadedName, QStringLiteral("小红"));
        QCOMPARE(loadedSex, QStringLiteral("男"));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改服务员信息完成!"));
        QCOMPARE(captions, (QStringList{"新增服务员", "修改服务员"}));
        QCOMPARE(app.db().scalar(QStringLiteral("select fwy from fwyxx where fwbh='A01'")).toString(),
                 QStringLiteral("小兰"));

        // The filter restricts the loaded rows to a literal prefix.
        QTest::keyClicks(filter, QStringLiteral("a"));
        QCOMPARE(numbers(g), QStringList{"A01"});
        filter->setText(QStringLiteral("%"));
        QCOMPARE(numbers(g), QStringList{});
        filter->clear();
        QCOMPARE(numbers(g).size(), 2);

        // Delete asks first (No by default); a busy attendant can still be deleted.
        g->setCurrentDataRow(0);
        // The queued false makes the first delete a No, titled with the system prompt caption and
        // naming the attendant. The second click, with nothing queued, deletes B01 even though
        // that attendant is busy.
        app.prompts.answers.enqueue(false);
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(app.prompts.shown.last().title, QStringLiteral("系统提示"));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("是否删除服务员<忙人>?"));
        QCOMPARE(numbers(g).size(), 2);
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(numbers(g), QStringList{"A01"});
        // The delete is logged in OpLog under PurviewID 2041 with the attendant's name in the
        // description. The newest such entry is the one read.
        QCOMPARE(app.db()
                     .scalar(QStringLiteral("select Description from OpLog where PurviewID=2041 order by ID desc"))
                     .toString(),
                 QStringLiteral("删除服务员成功.服务员姓名:[忙人]"));
    }

    // Calls save() on the dialog directly, without the window. The sex list defaults to female.
    // Missing fields are refused in order, number first and then name, and focus moves to the
    // refused field. The dialog stays Rejected and fwyxx stays empty.
    void dialogRefusalsFocusTheirField() {
        TestApp app;
        Tfrmxt_AddFWY d(*app.ctx, QStringLiteral("Add"), {});
        d.show();
        QCOMPARE(child<QComboBox>(d, "fcmbXB")->currentText(), QStringLiteral("女"));
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入服务员编号!"));
        QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtID"));
        child<QLineEdit>(d, "fedtID")->setText(QStringLiteral("C1"));
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入服务员姓名!"));
        QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtXM"));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from fwyxx")).toInt(), 0);
    }

    void printTitleAndTile() {
        TestApp app;
        app.db().exec(QStringLiteral("insert into fwyxx(fwbh,fwy,xb) values('A01','小红','女')"));
        Tfrmxt_FWYGL w(*app.ctx);
        w.show();
        // The title lines come padded with spaces: the spaced-out heading followed by 26 spaces,
        // then a second line of 16 spaces.
        const QStringList lines = w.printTitleLines();
        QCOMPARE(lines, (QStringList{QStringLiteral("服 务 员 信 息 表") + QString(26, QLatin1Char(' ')),
                                     QString(16, QLatin1Char(' '))}));
        const QString pdf = QDir(app.dir.path()).filePath(QStringLiteral("f.pdf"));
        QVERIFY(gridprint::renderPdf(pdf, *w.grid(), lines));
        QProcess p;
        // pdftotext writes the PDF's text to stdout. Spaces are stripped before the title check
        // because the heading is printed with spaces between its characters. The column header for
        // the status is expected in the output as well.
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(10000);
        QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.remove(QLatin1Char(' ')).contains(QStringLiteral("服务员信息表")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("小红")));
        QVERIFY(text.contains(QStringLiteral("服务员状态")));

        TileRegistry registry;
        registerAllTiles(registry);
        ModalHookGuard hook;
        QString opened;
        // Returning 0 from the hook ends the dialog at once. Only its object name is kept, which
        // shows which window the tile opens.
        hook.set([&opened](QDialog &d) {
            opened = d.objectName();
            return 0;
        });
        // The tile's factory is called with the app context and a null second argument.
        registry.find(QStringLiteral("imgXT_FWYSZ"))(*app.ctx, nullptr);
        QCOMPARE(opened, QStringLiteral("Tfrmxt_FWYGL"));
    }
};

QTEST_MAIN(TestFwygl)
#include "tst_fwygl.moc"
