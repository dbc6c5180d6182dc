/*
 * Tests the xlsx export, both the one-call xlsx::writeSheet and the streaming xlsx::SheetWriter.
 * The streaming writer is driven in a fixed order: begin with the titles, addRow for each row, an
 * optional addTotalRow, then finish. Single-sheet output is read back through xlsxread, which uses
 * the system unzip. Multi-sheet output is reopened with members::openWorkbook to check sheet
 * names, titles, row counts and every cell. The failure cases also list the temporary folder, so a
 * scratch file left behind or a lost older file shows up.
 */
#include "members/memberimport.h"
#include "reports/xlsxexport.h"
#include "xlsxread.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// QDir::Hidden is included so that a dot-named temporary left next to the workbook would also
// appear in the list; names are sorted so the result compares directly against a QStringList.
QStringList filesIn(const QTemporaryDir &dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Collects the first `columns` cells of one row as text, so a whole row can be checked with a
// single QCOMPARE.
QStringList rowOf(members::WorkbookReader &book, int sheet, int row, int columns) {
    QStringList out;
    for (int c = 0; c < columns; ++c)
        out << book.cell(sheet, row, c);
    return out;
}
} // namespace

class TestXlsxExport : public QObject {
    Q_OBJECT
private slots:
    // Titles come back as the first row. Text holding a quote, angle brackets and an ampersand
    // must survive unchanged through the XML. The double 12.5 reads back as "12.5" and the int 3
    // as "3".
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

    // A file at the target path that is not a workbook is replaced rather than refused; the size
    // of 2 is the title row plus one data row.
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

    // A missing folder makes writeSheet return false and fill the error text; an empty row list is
    // accepted as input.
    void unwritableFolderIsReported() {
        QString error;
        QVERIFY(!xlsx::writeSheet(QStringLiteral("/nonexistent-folder/x.xlsx"), {QStringLiteral("x")}, {}, &error));
        QVERIFY(!error.isEmpty());
    }

    // A full sheet goes on on the next one: the rows split exactly at the sheet size, each sheet
    // starts with the titles and is named after the first with its part, no row is lost or
    // repeated, the total row ends the last sheet (a sheet of its own when the last one is full).
    void fullSheetGoesOnOnTheNext_data() {
        // Because titles count toward sheetRows, each sheet holds sheetRows - 1 data rows, for
        // example 3 when sheetRows is 4.
        QTest::addColumn<int>("sheetRows"); // rows a sheet holds, titles included
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("total");
        QTest::addColumn<QVector<int>>("dataPerSheet");
        QTest::newRow("no rows") << 4 << 0 << false << QVector<int>{0};
        QTest::newRow("one sheet, one row short of full") << 4 << 2 << false << QVector<int>{2};
        QTest::newRow("one sheet exactly full") << 4 << 3 << false << QVector<int>{3};
        // Four rows at three per sheet split as 3 and then 1.
        QTest::newRow("one row over") << 4 << 4 << false << QVector<int>{3, 1};
        QTest::newRow("three sheets") << 4 << 8 << false << QVector<int>{3, 3, 2};
        // Five rows split 3 and 2, and the second sheet holds titles + 2 + total = 4 rows, which
        // still fits.
        QTest::newRow("total beside the last rows") << 4 << 5 << true << QVector<int>{3, 2};
        // Six rows fill two sheets exactly, so the total needs a third sheet holding only the
        // titles and the total, hence the 0.
        QTest::newRow("total after a full last sheet") << 4 << 6 << true << QVector<int>{3, 3, 0};
        // With sheetRows 3 each sheet holds 2 data rows: five rows split 2, 2, 1, and the total
        // fits beside the last row.
        QTest::newRow("two rows a sheet") << 3 << 5 << true << QVector<int>{2, 2, 1};
    }
    void fullSheetGoesOnOnTheNext() {
        QFETCH(int, sheetRows);
        QFETCH(int, rows);
        QFETCH(bool, total);
        QFETCH(QVector<int>, dataPerSheet);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cwmxbb_data.xlsx"));
        const QStringList titles{QStringLiteral("账单号"), QStringLiteral("金额")};
        xlsx::SheetWriter w(path, sheetRows);
        QVERIFY(w.begin(titles));
        // Row i holds "B<i>" and the number i, so the checks below can rebuild each expected row
        // from its running position alone.
        for (int i = 1; i <= rows; ++i)
            QVERIFY(w.addRow({QStringLiteral("B%1").arg(i), QVariant(i)}));
        if (total)
            QVERIFY(w.addTotalRow({QStringLiteral("合 计"), QVariant(rows * (rows + 1) / 2)}));
        QString error;
        QVERIFY2(w.finish(&error), qPrintable(error));
        QCOMPARE(w.rows(), qint64(rows));
        QCOMPARE(w.sheets(), int(dataPerSheet.size()));
        // After finish, only the workbook itself may remain in the folder.
        QCOMPARE(filesIn(dir), QStringList{QStringLiteral("cwmxbb_data.xlsx")});

        const auto book = members::openWorkbook(path);
        QCOMPARE(book->sheetCount(), int(dataPerSheet.size()));
        // next runs across all sheets and is the number of the next data row expected.
        int next = 1;
        for (int s = 0; s < book->sheetCount(); ++s) {
            // The first sheet takes the file's base name; later sheets append their 1-based
            // number, so the third is "cwmxbb_data(3)".
            QCOMPARE(book->sheetName(s),
                     s == 0 ? QStringLiteral("cwmxbb_data") : QStringLiteral("cwmxbb_data(%1)").arg(s + 1));
            QCOMPARE(rowOf(*book, s, 0, 2), titles);
            const bool last = s == book->sheetCount() - 1;
            // Each sheet has one title row plus its data rows, and only the last sheet also
            // carries the total.
            QCOMPARE(book->rowCount(s), 1 + dataPerSheet[s] + (last && total ? 1 : 0));
            QVERIFY(book->rowCount(s) <= sheetRows);
            for (int r = 1; r <= dataPerSheet[s]; ++r, ++next)
                QCOMPARE(rowOf(*book, s, r, 2), (QStringList{QStringLiteral("B%1").arg(next), QString::number(next)}));
            if (last && total)
                QCOMPARE(rowOf(*book, s, book->rowCount(s) - 1, 2),
                         (QStringList{QStringLiteral("合 计"), QString::number(rows * (rows + 1) / 2)}));
        }
        QCOMPARE(next, rows + 1); // every row once, in order
    }

    // A cell that cannot be written (past the format's 32,767 characters) on a later sheet fails
    // the whole export: no file under the name, no scratch file, an older file kept.
    void rowThatCannotBeWrittenFailsTheWholeFile_data() {
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("new file") << false;
        QTest::newRow("an older file of that name") << true;
    }
    // With sheetRows 3, rows r0 and r1 fill the first sheet and r2 starts the second.
    void rowThatCannotBeWrittenFailsTheWholeFile() {
        QFETCH(bool, olderFile);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.xlsx"));
        if (olderFile) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("older");
        }
        xlsx::SheetWriter w(path, 3);
        QVERIFY(w.begin({QStringLiteral("x")}));
        for (int i = 0; i < 3; ++i)
            QVERIFY(w.addRow({QStringLiteral("r%1").arg(i)}));
        // 40,000 characters is past the per-cell limit, so this fourth row fails.
        QVERIFY(!w.addRow({QString(40000, QLatin1Char('x'))})); // on the second sheet
        // Once a row has failed, every later row is refused as well.
        QVERIFY(!w.addRow({QStringLiteral("after")}));
        QString error;
        QVERIFY(!w.finish(&error));
        // The error must name 第4行; the failing row is the fourth one passed to addRow.
        QVERIFY(error.contains(QStringLiteral("第4行")));
        QCOMPARE(filesIn(dir), olderFile ? QStringList{QStringLiteral("t.xlsx")} : QStringList());
        if (olderFile) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("older"));
        }
    }

    void sheetNamesStayWithinTheFormat_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("first");
        QTest::newRow("long name") << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789.xlsx")
                                   << QStringLiteral("abcdefghijklmnopqrstuvwxy");
        QTest::newRow("characters a sheet name refuses") << QStringLiteral("a[b]c.xlsx") << QStringLiteral("a_b_c");
    }
    // With sheetRows 2 each sheet holds one data row, so twelve rows give twelve sheets and a
    // two-digit suffix. The long base is cut to 25 characters, and the twelfth name with "(12)"
    // stays within 31 characters. Square brackets are replaced by underscores.
    void sheetNamesStayWithinTheFormat() {
        QFETCH(QString, file);
        QFETCH(QString, first);
        QTemporaryDir dir;
        const QString path = dir.filePath(file);
        xlsx::SheetWriter w(path, 2);
        QVERIFY(w.begin({QStringLiteral("x")}));
        for (int i = 0; i < 12; ++i)
            QVERIFY(w.addRow({QVariant(i)}));
        QVERIFY(w.finish());
        const auto book = members::openWorkbook(path);
        QCOMPARE(book->sheetCount(), 12);
        QCOMPARE(book->sheetName(0), first);
        QCOMPARE(book->sheetName(11), first + QStringLiteral("(12)"));
        QVERIFY(book->sheetName(11).size() <= 31);
    }

    // A text appears only for a Written export spread over more than one sheet; one sheet, or a
    // Failed status, gives an empty string.
    void exportedTextNamesSheetsOnlyWhenSeveral() {
        xlsx::Exported done;
        done.status = xlsx::Exported::Written;
        done.rows = 1100000;
        done.sheets = 2;
        QCOMPARE(xlsx::exportedText(done), QStringLiteral("已导出1100000行，共2个工作表。"));
        done.sheets = 1;
        QCOMPARE(xlsx::exportedText(done), QString());
        done.sheets = 2;
        done.status = xlsx::Exported::Failed;
        QCOMPARE(xlsx::exportedText(done), QString());
    }

    // Only the extension changes from .xls to .xlsx; the base name is kept as given.
    void workbookNameKeepsTheHistoricBase() {
        QCOMPARE(xlsx::workbookName(QStringLiteral("hycxkye_data.xls")), QStringLiteral("hycxkye_data.xlsx"));
    }
};

// Runs every private slot without a GUI, feeding each _data table's rows to its test.
QTEST_GUILESS_MAIN(TestXlsxExport)
#include "tst_xlsxexport.moc"
