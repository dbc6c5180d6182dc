/*
 * Checks TfrmkyBase, a single window whose toolbar and print title are chosen by the kind string
 * passed to setKind before show. The data-driven test gives, per kind, which of the add, delete
 * and other buttons are visible and the captions of the modify and other buttons. It also gives
 * the first print title line, with the second line sixteen blanks for every kind. A second test
 * checks centring inside ctx->clientArea, the print preview and the back button.
 */
#include "testsupport.h"

#include "common/datagrid.h"
#include "common/modal.h"
#include "common/ukyBase.h"

#include <QPrintPreviewDialog>
#include <QTest>
#include <QToolButton>

class TestKyBase : public QObject {
    Q_OBJECT
private slots:
    void toolbarAndTitleByKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("del");
        QTest::addColumn<QString>("modify");
        QTest::addColumn<QString>("other"); // empty: hidden
        QTest::addColumn<QString>("title");
        // Most titles are padded with 26 blanks; the operators title uses 16.
        const QString b26(26, QLatin1Char(' '));
        QTest::newRow("members") << "KYZLGL" << true << true << "修改"
                                 << "导入"
                                 << "会 员 资 料 信 息 表";
        QTest::newRow("card types") << "XFKLXGL" << true << true << "修改"
                                    << ""
                                    << "卡 类 型 信 息 表" + b26;
        QTest::newRow("operators") << "XTCZYGL" << true << true << "修改"
                                   << "权限设置"
                                   << "操 作 员 信 息 表" + QString(16, QLatin1Char(' '));
        QTest::newRow("log") << "CXCZLOGGL" << false << false << "导出"
                             << ""
                             << "操 作 日 志-览 表" + b26;
        QTest::newRow("attendants") << "XTFWYGL" << true << true << "修改"
                                    << ""
                                    << "服 务 员 信 息 表" + b26;
    }
    void toolbarAndTitleByKind() {
        QFETCH(QString, kind);
        QFETCH(bool, add);
        QFETCH(bool, del);
        QFETCH(QString, modify);
        QFETCH(QString, other);
        QFETCH(QString, title);
        TestApp app;
        TfrmkyBase w(*app.ctx);
        w.setKind(kind);
        w.show();
        const auto button = [&w](const char *name) { return child<QToolButton>(w, name); };
        QCOMPARE(!button("tbtnAdd")->isHidden(), add);
        QCOMPARE(!button("tbtndel")->isHidden(), del);
        QCOMPARE(button("tbtnModify")->text(), modify);
        // An empty other caption in the data means the button is hidden, so its text is compared
        // only when it is shown.
        QCOMPARE(!button("tbtnOther")->isHidden(), !other.isEmpty());
        if (!other.isEmpty())
            QCOMPARE(button("tbtnOther")->text(), other);
        QVERIFY(!button("tbtnPrint")->isHidden());
        QVERIFY(!button("tbtnBack")->isHidden());
        QCOMPARE(w.printTitleLines(), (QStringList{title, QString(16, QLatin1Char(' '))}));
    }

    void centredOnTheWorkingAreaAndPrintPreview() {
        TestApp app;
        app.ctx->clientArea = QRect(10, 50, 1000, 700);
        TfrmkyBase w(*app.ctx);
        w.resize(400, 300);
        w.show();
        // Centred in the 1000 by 700 area: (1000 − 400) / 2 = 300 and (700 − 300) / 2 = 200 from
        // the area's corner.
        QCOMPARE(w.pos(), QPoint(10 + 300 + 1, 50 + 200)); // the window with its frame
        QString seen;
        ModalHookGuard hook([&seen](QDialog &d) {
            seen = qobject_cast<QPrintPreviewDialog *>(&d) ? d.windowTitle() : QString();
            return 0;
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnPrint"), Qt::LeftButton);
        QCOMPARE(seen, QStringLiteral("打印预览"));
        QTest::mouseClick(child<QToolButton>(w, "tbtnBack"), Qt::LeftButton);
        // Back closes the window, leaving it hidden.
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestKyBase)
#include "tst_kybase.moc"
