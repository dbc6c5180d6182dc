#include "reports/xlsxexport.h"
#include "xlsxread.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestXlsxExport : public QObject {
    Q_OBJECT
private slots:
    void writesTitlesTextAndNumbers() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.xlsx"));
        QString error;
        QVERIFY(xlsx::writeSheet(path, {QStringLiteral("会员卡号"), QStringLiteral("卡内余额")},
                                 {{QStringLiteral("A'1 <&>"), 12.5}, {QStringLiteral("B2"), QVariant(3)}}, &error));
        const QVector<QStringList> rows = xlsxread::sheet(path);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], (QStringList{"会员卡号", "卡内余额"}));
        QCOMPARE(rows[1], (QStringList{"A'1 <&>", "12.5"}));
        QCOMPARE(rows[2], (QStringList{"B2", "3"}));
    }

    void replacesAnOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.xlsx"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("not a workbook");
        old.close();
        QVERIFY(xlsx::writeSheet(path, {QStringLiteral("x")}, {{QStringLiteral("1")}}));
        QCOMPARE(xlsxread::sheet(path).size(), 2);
    }

    void unwritableFolderIsReported() {
        QString error;
        QVERIFY(!xlsx::writeSheet(QStringLiteral("/nonexistent-folder/x.xlsx"), {QStringLiteral("x")}, {}, &error));
        QVERIFY(!error.isEmpty());
    }

    void workbookNameKeepsTheHistoricBase() {
        QCOMPARE(xlsx::workbookName(QStringLiteral("hycxkye_data.xls")), QStringLiteral("hycxkye_data.xlsx"));
    }
};

QTEST_GUILESS_MAIN(TestXlsxExport)
#include "tst_xlsxexport.moc"
