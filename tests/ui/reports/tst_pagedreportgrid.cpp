// SPDX-License-Identifier: GPL-3.0-or-later
#include "minutebills.h"
#include "testsupport.h"

#include "../../core/reports/xlsxread.h"
#include "app/database.h"
#include "app/money.h"
#include "common/datagrid.h"
#include "reports/ucx_xsskxx.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {
// Today is 2026-12-01 in TestApp; the sales list opens on 2026-11-30 .. 2026-12-01.
constexpr int kBills = 1203;
constexpr int kAmountColumn = 6; // "实际消费金额"

qint64 charged(int i) {
    return 53LL * i + 7;
}

void seed(Database &db) {
    seedMinuteBills(db, kBills, charged, false);
}

Money expectedTotal() {
    Money sum;
    for (int i = 0; i < kBills; ++i)
        sum += Money::fromFen(charged(i));
    return sum;
}
} // namespace

class TestPagedReportGrid : public QObject {
    Q_OBJECT
private slots:
    // The sales list reads its rows a page at a time; its total covers every bill from the first
    // page on, and is the sum of all the lines once they are loaded.
    void rowsGrowByPagesUnderTheWholeTotal() {
        TestApp app;
        seed(app.db());
        Tfrmcx_xsskxx w(*app.ctx);
        w.show();
        GridModel *m = child<DataGrid>(w, "DBGridEh1")->gridModel();
        QCOMPARE(m->dataRowCount(), 500);
        QCOMPARE(m->totalRowCount(), kBills);
        QCOMPARE(m->footerText(kAmountColumn), expectedTotal().toString());
        QCOMPARE(m->displayText(0, 1), QStringLiteral("B01202")); // newest first
        QVERIFY(m->canFetchMore({}));
        m->fetchMore({});
        QCOMPARE(m->dataRowCount(), 1000);
        m->fetchMore({});
        QCOMPARE(m->dataRowCount(), kBills);
        QVERIFY(!m->canFetchMore({}));
        QCOMPARE(m->displayText(kBills - 1, 1), QStringLiteral("B00000"));
        Money shown;
        QSet<QString> bills;
        for (int r = 0; r < m->dataRowCount(); ++r) {
            shown += *Money::parse(m->displayText(r, kAmountColumn));
            bills.insert(m->displayText(r, 1));
        }
        QCOMPARE(bills.size(), kBills); // no page repeated a row
        QCOMPARE(shown.toString(), m->footerText(kAmountColumn));
    }

    // Export streams every bill from the query, not just the page on screen; cancelled, it
    // leaves no workbook and says so.
    void exportStreamsEveryRowAndCancelLeavesNoFile() {
        TestApp app;
        seed(app.db());
        Tfrmcx_xsskxx w(*app.ctx);
        w.show();
        GridModel *m = child<DataGrid>(w, "DBGridEh1")->gridModel();
        QCOMPARE(m->dataRowCount(), 500);

        app.prompts.cancelProgressAt = 500;
        w.exportData();
        QVERIFY(!app.prompts.progressTexts.isEmpty());
        QCOMPARE(app.prompts.progressSteps.last(), qint64(500));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("导出已取消，未生成文件。"));
        QVERIFY(app.prompts.opened.isEmpty());
        QVERIFY(!QFile::exists(w.exportPath()));
        QCOMPARE(QDir(app.dir.path())
                     .entryList({QStringLiteral("*.xlsx"), QStringLiteral(".~*")}, QDir::Files | QDir::Hidden),
                 QStringList());

        app.prompts.cancelProgressAt = -1;
        w.exportData();
        QCOMPARE(app.prompts.opened, QStringList{w.exportPath()});
        const QVector<QStringList> sheet = xlsxread::sheet(w.exportPath());
        QCOMPARE(sheet.size(), kBills + 1);
        QCOMPARE(sheet[1].value(1), QStringLiteral("B01202"));
        QCOMPARE(sheet[kBills].value(1), QStringLiteral("B00000"));
        QCOMPARE(sheet[kBills].value(kAmountColumn).toDouble(), 0.07);
        QCOMPARE(m->dataRowCount(), 500); // the grid itself was not loaded further
    }
};

QTEST_MAIN(TestPagedReportGrid)
#include "tst_pagedreportgrid.moc"
