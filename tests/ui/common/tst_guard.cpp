/*
 * Tests that guard::run turns an exception thrown by an action into one error prompt plus a log
 * entry, that real windows survive a failing database read, and that the error log rotates. Each
 * test builds a TestApp, whose recording prompts collect what would be shown. It then runs an
 * action or clicks a control, compares the prompt with firstLine plus a per-kind line, and reads
 * the log file named by errorlog::path through logText. The rotation test points the log at a
 * temporary folder with a small limit, and puts both settings back before any check so later
 * logging is unaffected.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/errorlog.h"
#include "catalogue/uXT_SPSZ.h"
#include "catalogue/uxt_FWYGL.h"
#include "common/datagrid.h"
#include "common/guard.h"
#include "reports/ucx_kyecx.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

namespace {
// Reads the whole current log as UTF-8; a missing or unopenable file gives an empty string, so the
// contains checks fail instead of crashing.
QString logText() {
    QFile f(errorlog::path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The fixed first prompt line with the action's name put in at %1; the kind-specific line follows
// it after a newline.
QString firstLine(const QString &what) {
    return QStringLiteral("%1失败：数据库操作出错，操作未完成。").arg(what);
}
} // namespace

class TestGuard : public QObject {
    Q_OBJECT
private slots:
    // Each kind of failure gets its own line under the fixed text; the engine's words only go to the log.
    void oneMessagePerKind_data() {
        QTest::addColumn<int>("kind"); // -1: not a database error
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("logged");
        // The logged column is what the log must contain: the kind tag in brackets, then the
        // engine's message, e.g. "[busy] database is locked" for a Busy DbError carrying "database
        // is locked".
        QTest::newRow("busy") << int(DbError::Kind::Busy) << "数据库正被其他程序占用，请稍后再试。"
                              << "[busy] database is locked";
        QTest::newRow("corrupt") << int(DbError::Kind::Corrupt) << "数据库文件已损坏或密码不匹配。"
                                 << "[corrupt] database is locked";
        QTest::newRow("io") << int(DbError::Kind::IO) << "磁盘或文件读写失败，请检查磁盘空间和权限。"
                            << "[io] database is locked";
        QTest::newRow("constraint") << int(DbError::Kind::Constraint) << "数据与已有记录冲突。"
                                    << "[constraint] database is locked";
        QTest::newRow("other") << int(DbError::Kind::Other) << "详细信息已记入错误日志。"
                               << "[other] database is locked";
        // For an exception that is not a DbError, the prompt falls back to the same line as
        // Kind::Other, and the log holds the action name followed by the exception's what() text.
        QTest::newRow("not the database") << -1 << "详细信息已记入错误日志。"
                                          << "保存 bad allocation size";
    }
    void oneMessagePerKind() {
        QFETCH(int, kind);
        QFETCH(QString, line);
        QFETCH(QString, logged);
        TestApp app;
        // A negative kind throws a plain std::runtime_error; any other kind throws a DbError
        // carrying that kind and an SQL statement.
        const bool ok = guard::run(*app.ctx, QStringLiteral("保存"), [kind] {
            if (kind < 0)
                throw std::runtime_error("bad allocation size");
            throw DbError(QStringLiteral("database is locked"), DbError::Kind(kind),
                          QStringLiteral("update Users set UserPwd=:pwd where UserID=:id"));
        });
        // guard::run returns false when the action threw, and must show exactly one prompt with
        // the fixed title and the Error icon.
        QVERIFY(!ok);
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(app.prompts.lastText(), firstLine(QStringLiteral("保存")) + QLatin1Char('\n') + line);
        const QString log = logText();
        QVERIFY2(log.contains(logged), qPrintable(log));
        // Only a DbError carries the statement, so only those rows require the SQL text in the
        // log.
        if (kind >= 0)
            QVERIFY(log.contains(QStringLiteral("update Users set UserPwd=:pwd where UserID=:id")));

        // Nothing thrown: nothing shown.
        app.prompts.clear();
        int ran = 0;
        // An action that returns normally runs exactly once, makes guard::run return true and
        // shows nothing.
        QVERIFY(guard::run(*app.ctx, QStringLiteral("保存"), [&ran] { ++ran; }));
        QCOMPARE(ran, 1);
        QVERIFY(app.prompts.shown.isEmpty());
    }

    // A table a window reads is gone: its action reports the failure, the window stays open and
    // still works, and nothing typed reaches the log.
    void windowActionFailsAndTheWindowGoesOn_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("what");
        QTest::newRow("query window") << "query"
                                      << "CardInfo"
                                      << "查询";
        QTest::newRow("list page search") << "items"
                                          << "ConsumeItemInfo"
                                          << "刷新列表";
        QTest::newRow("list frame first load") << "attendants"
                                               << "fwyxx"
                                               << "刷新列表";
    }
    // Each row drops a table the window reads and then triggers that read. The query window and
    // the list page are shown first and fail on their search click, so their opening load still
    // succeeds and exactly one prompt results. The attendant frame fails in its first load, so its
    // table is dropped before the frame is created.
    void windowActionFailsAndTheWindowGoesOn() {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, what);
        TestApp app;
        // The typed search text must not appear in the log, while the dropped table's name must.
        const QString typed = QStringLiteral("KX9Q");
        std::unique_ptr<QDialog> w;
        if (window == QStringLiteral("query")) {
            w = std::make_unique<Tfrmcx_kyecx>(*app.ctx);
            w->show();
            app.db().exec(QStringLiteral("drop table ") + table);
            child<QLineEdit>(*w, "fedtValue")->setText(typed);
            QTest::mouseClick(child<QPushButton>(*w, "btnQuery"), Qt::LeftButton);
        } else if (window == QStringLiteral("items")) {
            w = std::make_unique<TfrmXT_SPSZ>(*app.ctx);
            w->show();
            child<QTabWidget>(*w, "PageControl1")->setCurrentIndex(1);
            app.db().exec(QStringLiteral("drop table ") + table);
            child<QLineEdit>(*w, "tsedtValue")->setText(typed);
            QTest::mouseClick(child<QPushButton>(*w, "tbtnCXXFSP"), Qt::LeftButton);
        } else {
            app.db().exec(QStringLiteral("drop table ") + table);
            w = std::make_unique<Tfrmxt_FWYGL>(*app.ctx);
            w->show();
        }
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(app.prompts.lastText(),
                 firstLine(what) + QLatin1Char('\n') + QStringLiteral("详细信息已记入错误日志。"));
        QVERIFY(w->isVisible());
        const QString log = logText();
        // A missing table is reported as kind other, logged as the action name followed by
        // "[other]".
        QVERIFY2(log.contains(what + QStringLiteral(" [other]")), qPrintable(log));
        QVERIFY(log.contains(table));
        QVERIFY(!log.contains(typed));

        // Still usable: the next action runs and is answered.
        app.prompts.clear();
        if (window == QStringLiteral("attendants")) {
            // After the failed first load there is no current row, so modify has nothing to act on
            // and shows no prompt; back then hides the frame, showing it still responds.
            QTest::mouseClick(child<QToolButton>(*w, "tbtnModify"), Qt::LeftButton); // no row: nothing to do
            QVERIFY(app.prompts.shown.isEmpty());
            QTest::mouseClick(child<QToolButton>(*w, "tbtnBack"), Qt::LeftButton);
            QVERIFY(!w->isVisible());
        } else {
            // The table is still missing, so the repeated query fails again with exactly one new
            // prompt and the window stays open.
            const char *button = window == QStringLiteral("query") ? "btnQuery" : "tbtnCXXFSP";
            QTest::mouseClick(child<QPushButton>(*w, button), Qt::LeftButton);
            QCOMPARE(app.prompts.shown.size(), 1);
            QVERIFY(w->isVisible());
        }
    }

    // The log is bounded: it moves aside at the limit, the last few old files kept, the newest
    // line always in error.log and nothing lost between the kept files.
    void errorLogRotates() {
        QTemporaryDir dir;
        // Remembers the folder of the current log, or an empty string if there is none, so it can
        // be restored after the test.
        const QString before = errorlog::path().isEmpty() ? QString() : QFileInfo(errorlog::path()).absolutePath();
        errorlog::setFolder(dir.path());
        // A 400-byte limit is small enough that sixty lines force several rotations.
        errorlog::setRotateBytes(400);
        for (int i = 0; i < 60; ++i)
            errorlog::write(QStringLiteral("测试"), QStringLiteral("line %1").arg(i, 3, 10, QLatin1Char('0')));
        // The limit and folder are reset before any check, so a failing check still leaves later
        // tests logging where they did before.
        errorlog::setRotateBytes(0);
        errorlog::setFolder(before);
        const auto text = [&dir](const QString &name) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("error.log"))).size() <= 400);
        QVERIFY(text(QStringLiteral("error.log")).contains(QStringLiteral("line 059")));
        // Every kept file error.log.1 to error.log.kKeptFiles must exist and be non-empty, and the
        // next number must not exist, so older files are dropped at each rotation.
        for (int n = 1; n <= errorlog::kKeptFiles; ++n)
            QVERIFY2(QFileInfo(dir.filePath(QStringLiteral("error.log.%1").arg(n))).size() > 0,
                     qPrintable(QString::number(n)));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("error.log.%1").arg(errorlog::kKeptFiles + 1))));
        // The kept files follow each other: the oldest kept line is one after the last dropped one.
        QString all;
        // Reading from the highest number down to error.log joins the lines from oldest to newest;
        // each counter must be one more than the previous one, e.g. 040 then 041, so no line is
        // lost or repeated across a rotation.
        for (int n = errorlog::kKeptFiles; n >= 1; --n)
            all += text(QStringLiteral("error.log.%1").arg(n));
        all += text(QStringLiteral("error.log"));
        const QStringList lines = all.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (int i = 1; i < lines.size(); ++i)
            QCOMPARE(lines[i].right(3).toInt(), lines[i - 1].right(3).toInt() + 1);
        QCOMPARE(lines.last().right(3), QStringLiteral("059"));
    }
};

QTEST_MAIN(TestGuard)
#include "tst_guard.moc"
