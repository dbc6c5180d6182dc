/*
 * Drives the operation-log window against a seeded OpLog table and checks its listing, export and
 * clearing. Each test builds its own TestApp, logs in as admin and adds rows with addRow before
 * the window is created, so the rows exist when it loads. The main test runs in a fixed order:
 * listing, export, a clearing, then a clearing whose delete is refused. Each step reads the grid
 * as the step before left it. The other tests check that an empty list exports nothing and that
 * the registry tile opens the window.
 */
#include "testsupport.h"

#include "../../core/reports/xlsxread.h"
#include "app/database.h"
#include "app/tileregistry.h"
#include "common/datagrid.h"
#include "system/uCZLogGL.h"

#include <QDateEdit>
#include <QFile>
#include <QTest>
#include <QToolButton>

namespace {
// Inserts one OpLog row through named parameters with the result column fixed, so callers vary
// only operator, code, time and text. The code becomes the module name in the grid; 2030 shows as
// an empty name.
void addRow(Database &db, const QString &user, int code, const QString &time, const QString &text) {
    db.exec(QStringLiteral("insert into OpLog(UserID,PurviewID,Result,Description,OpTime) "
                           "values(:u,:c,'成功',:d,:t)"),
            {{QStringLiteral(":u"), user},
             {QStringLiteral(":c"), code},
             {QStringLiteral(":d"), text},
             {QStringLiteral(":t"), time}});
}

// Gathers the display text of column c for every data row in model order, so a comparison checks
// both the content and the sort.
QStringList column(const DataGrid *g, int c) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, c);
    return out;
}
} // namespace

class TestOpLogWindow : public QObject {
    Q_OBJECT
private slots:
    void listExportAndClear() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addRow(app.db(), QStringLiteral("admin"), 2030, QStringLiteral("2026-10-20 08:00:00"), QStringLiteral("old"));
        addRow(app.db(), QStringLiteral("admin"), 4050, QStringLiteral("2026-11-20 08:00:00"),
               QStringLiteral("backup"));
        addRow(app.db(), QStringLiteral("admin"), 9010, QStringLiteral("2026-12-01 08:00:00"), QStringLiteral("login"));
        // Written by an operator deleted since: listed, printed and exported under the stored id.
        addRow(app.db(), QStringLiteral("gone1"), 9090, QStringLiteral("2026-11-25 08:00:00"), QStringLiteral("bye"));

        TfrmCZLogGL w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("操作日志"));
        QVERIFY(child<QToolButton>(w, "tbtnAdd")->isHidden());
        QVERIFY(child<QToolButton>(w, "tbtndel")->isHidden());
        QVERIFY(child<QToolButton>(w, "tbtnOther")->isHidden());
        QCOMPARE(child<QToolButton>(w, "tbtnModify")->text(), QStringLiteral("导出"));
        QCOMPARE(child<QToolButton>(w, "tbtnClear")->accessibleName(), QStringLiteral("清除"));
        auto *from = child<QDateEdit>(w, "dpfrom");
        auto *to = child<QDateEdit>(w, "dpto");
        // The clearing later uses exactly this default range, and its log text repeats these two
        // dates.
        QCOMPARE(from->date(), QDate(2026, 11, 1));
        QCOMPARE(to->date(), QDate(2026, 12, 1));
        QCOMPARE(from->accessibleName(), QStringLiteral("从:"));
        // The first print title line is the spaced title followed by 26 padding spaces.
        QCOMPARE(w.printTitleLines().first(), QStringLiteral("操 作 日 志-览 表") + QString(26, QLatin1Char(' ')));

        const DataGrid *g = w.grid();
        QStringList headers;
        for (int c = 0; c < g->gridModel()->columnCount(); ++c)
            headers << g->gridModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(headers, (QStringList{"操作时间", "操作员姓名", "功能模块", "操作结果", "详细描述"}));
        // The range only steers clearing: older rows are listed too.
        QCOMPARE(column(g, 4), (QStringList{"login", "bye", "backup", "old"}));
        // Rows are listed newest first by OpTime. Codes 9010, 9090, 4050 and 2030 give these
        // modules in that order, and the last has no module name.
        QCOMPARE(column(g, 2), (QStringList{"系统登录", "退出系统", "权限管理", ""}));
        // An id with a known operator shows the name; the deleted gone1 shows its stored id.
        QCOMPARE(column(g, 1), (QStringList{"系统管理员", "gone1", "系统管理员", "系统管理员"}));

        // 导出: asked, written to the application folder and opened.
        QTest::mouseClick(child<QToolButton>(w, "tbtnModify"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("确认要导出操作日志吗？"));
        QCOMPARE(app.prompts.shown.back().title, QStringLiteral("提示"));
        const QString path = w.exportPath();
        // The file has a fixed name in the application folder, and the same path is handed to the
        // opener.
        QCOMPARE(path, QDir(app.ctx->appDir).filePath(QStringLiteral("hycxczrz_data.xlsx")));
        QCOMPARE(app.prompts.opened, QStringList{path});
        const QVector<QStringList> sheet = xlsxread::sheet(path);
        // The sheet holds a header plus all four listed rows, in grid order; only the first two
        // data rows are checked.
        QCOMPARE(sheet.size(), 5);
        QCOMPARE(sheet[0], (QStringList{"操作时间", "操作员姓名", "功能模块", "操作结果", "详细描述"}));
        QCOMPARE(sheet[1], (QStringList{"2026-12-01 08:00:00", "系统管理员", "系统登录", "成功", "login"}));
        QCOMPARE(sheet[2], (QStringList{"2026-11-25 08:00:00", "gone1", "退出系统", "成功", "bye"}));

        // 清除(&D) with the range as shown: the three recent rows go, the clearing's row is listed.
        app.prompts.clear();
        QTest::mouseClick(child<QToolButton>(w, "tbtnClear"), Qt::LeftButton);
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("确认要删除操作日志吗?")});
        // Three rows are deleted: 11-20, 11-25 and 12-01 08:00, so the whole end day counts. The
        // 10-20 row is outside the range and stays. The clearing writes its own log row, which is
        // newest and lists first.
        QCOMPARE(column(g, 4), (QStringList{"清除操作日志成功.日期[2026-11-01至2026-12-01],共3条", "old"}));
        QCOMPARE(column(g, 2).first(), QStringLiteral("操作日志"));

        // A failed clearing is shown and leaves the rows.
        app.refuseWrites(QStringLiteral("OpLog"), QStringLiteral("delete"), QStringLiteral("log locked"));
        from->setDate(QDate(2026, 10, 1));
        app.prompts.clear();
        QTest::mouseClick(child<QToolButton>(w, "tbtnClear"), Qt::LeftButton);
        // The two prompts are the confirmation and then the error.
        QCOMPARE(app.prompts.shown.size(), 2);
        QCOMPARE(app.prompts.shown.back().icon, Prompts::Icon::Error);
        QVERIFY2(app.prompts.lastText().contains(QStringLiteral("log locked")), qPrintable(app.prompts.lastText()));
        // Only deletes are refused, so the earlier rows stay.
        QCOMPARE(column(g, 4).mid(1), (QStringList{"清除操作日志成功.日期[2026-11-01至2026-12-01],共3条", "old"}));
        // The failure still inserts a log row, with the widened range and no count.
        QCOMPARE(column(g, 4).first(), QStringLiteral("清除操作日志失败.日期[2026-10-01至2026-12-01]"));
    }

    void exportOfAnEmptyListAsksNothing() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TfrmCZLogGL w(*app.ctx);
        w.show();
        QCOMPARE(w.grid()->gridModel()->dataRowCount(), 0);
        QTest::mouseClick(child<QToolButton>(w, "tbtnModify"), Qt::LeftButton);
        // With no rows, export returns before the confirmation, and no file is written.
        QVERIFY(app.prompts.shown.isEmpty());
        QVERIFY(!QFile::exists(w.exportPath()));
    }

    void tileOpensTheWindow() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TileRegistry registry;
        registerAllTiles(registry);
        ModalHookGuard hook;
        QString opened;
        // The hook records the dialog's object name and title and returns 0, so the test never
        // waits in a real modal loop.
        hook.set([&opened](QDialog &d) {
            opened = d.objectName() + QLatin1Char(':') + d.windowTitle();
            return 0;
        });
        // The tile key must be registered, or find yields an empty opener and the QVERIFY fails.
        const auto open = registry.find(QStringLiteral("imgCX_ZCRZ"));
        QVERIFY(open);
        open(*app.ctx, nullptr);
        QCOMPARE(opened, QStringLiteral("TfrmCZLogGL:操作日志"));
    }
};

QTEST_MAIN(TestOpLogWindow)
#include "tst_oplogwindow.moc"
