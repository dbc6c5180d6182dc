/*
 * Tests the member import: how spreadsheet cell values become text (numbers, format kinds, date
 * serials), how .xls and .xlsx workbooks are read sheet by sheet through openWorkbook, and how
 * importMembers writes member rows into CustomerInfo and logs the outcome in OpLog. The import
 * tests build a fresh TestApp, log in as admin and run importMembers on a file from the test data
 * directory or one written on the spot. They then read the tables back through the helpers in the
 * anonymous namespace and compare joined text rows. The failure cases check which member rows and
 * log rows remain and that the import leaves no transaction of its own open.
 */
#include "testsupport.h"

#include "app/database.h"
#include "members/memberimport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using members::cells::Shown;

namespace {

// Concatenates the literal at compile time, so TARVEL_TEST_DATA must expand to a string literal
// naming the test data directory; the result is that directory plus the given file name.
QString data(const QString &name) {
    return QStringLiteral(TARVEL_TEST_DATA "/") + name;
}

// Returns every OpLog entry in ID order as "user|purview|result|description", so a test can
// compare the whole log with one list; an empty log gives an empty list.
QStringList logRows(Database &db) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select UserID,PurviewID,Result,Description from OpLog order by ID"));
    for (const auto &row : r.rows)
        out << QStringLiteral("%1|%2|%3|%4")
                   .arg(row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString());
    return out;
}

// The imported members (never the no-card member), one text per member in the order they were added.
QStringList imported(Database &db) {
    QStringList out;
    // CustLX<>2 leaves out the no-card member. The first fifteen columns follow the order of a
    // sheet row, with BZ as the remark, and CustLX and FSBZ come last; the import tests expect
    // both as 0.
    const RowSet r = db.query(QStringLiteral(
        "select CustomerName,Sex,BirthDay,CustomerID,Company,Business,Addr,Telephone,Mobile,Fax,PostalCode,E_Mail,"
        "Web,KHAH,BZ,CustLX,FSBZ from CustomerInfo where CustLX<>2 order by CustID"));
    for (const auto &row : r.rows) {
        QStringList fields;
        // A null column, such as an unset Fax, gives an empty string, which is why the expected
        // rows hold empty fields.
        for (const QVariant &v : row)
            fields << v.toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

// Joins expected values the same way imported() joins a database row, so expectations line up
// field for field.
QString fields(const QStringList &values) {
    return values.join(QLatin1Char('|'));
}

// Reads cells 0 to kImportColumns-1 of one row; cells past the sheet's end come back empty, as
// readsWorkbooks checks.
QStringList sheetRow(members::WorkbookReader &book, int sheet, int row) {
    QStringList out;
    for (int c = 0; c < members::kImportColumns; ++c)
        out << book.cell(sheet, row, c);
    return out;
}

// A workbook package put together part by part, for what the spreadsheet programs here do not
// write: rich text with phonetic guides, cells and rows without references, a 1904 workbook,
// built-in formats, a chart sheet, parts under other names.
QString handMadeXlsx(const QString &dir) {
    const QString out = dir + QStringLiteral("/handmade.xlsx");
    QProcess zip;
    // The archive is zipped from inside the handmade directory, so the part paths in it start at
    // the package root; -X leaves out extra file attributes.
    zip.setWorkingDirectory(QStringLiteral(TARVEL_TEST_DATA "/handmade"));
    zip.start(QStringLiteral("zip"),
              {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-X"), out, QStringLiteral(".")});
    // A missing zip program, a run over 20 seconds or a failing exit aborts the whole test run
    // through qFatal, not just one test.
    if (!zip.waitForFinished(20000) || zip.exitCode() != 0)
        qFatal("zip failed");
    return out;
}

// WriteOnly truncates any file already there; a failed open or a short write aborts the run, and
// the full path is returned so the call can sit inside an expression.
QString writeFile(const QString &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("file not written");
    return path;
}

// kDone is the success message; kFailedLog is the single OpLog row a failed import leaves, for
// admin with purview 2001 as it stands.
const QString kDone = QStringLiteral("数据导入完成!");
const QString kFailedLog = QStringLiteral("admin|2001|失败|客户档案导入失败。");

} // namespace

// Each x_data slot fills a table of named rows, and the slot of the same name without _data then
// runs once per row, taking its columns with QFETCH.
class TestMemberImport : public QObject {
    Q_OBJECT
private slots:
    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("mobile") << 13800138000.0 << "13800138000";
        QTest::newRow("15-digit ID number") << 110101900506123.0 << "110101900506123";
        // A double holds about 15 to 17 significant digits, and the text keeps 15, so
        // 110101199001011234 reads back as 110101199001011000 while 15-digit ID numbers survive
        // whole.
        QTest::newRow("18 digits keep 15") << 110101199001011234.0 << "110101199001011000";
        QTest::newRow("whole") << 12.0 << "12";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative") << -7.0 << "-7";
        QTest::newRow("fraction") << 3.25 << "3.25";
        // 0.1 + 0.2 is 0.30000000000000004 in binary floating point; keeping 15 significant digits
        // turns it back into 0.3.
        QTest::newRow("binary noise") << 0.1 + 0.2 << "0.3";
        QTest::newRow("small") << 0.00001 << "0.00001";
        // No exponent form: 1.5e20 is written out in full.
        QTest::newRow("large") << 1.5e20 << "150000000000000000000";
        QTest::newRow("negative fraction") << -0.5 << "-0.5";
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(members::cells::numberText(value), text);
    }

    void shownAs_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("shown");
        // With an empty code the built-in id decides alone: 14, 16, 22, 31 and the time ids 20 and
        // 32 give dates or times, while 0 and 49 give numbers.
        QTest::newRow("general") << 0 << "" << int(Shown::Number);
        QTest::newRow("built-in date") << 14 << "" << int(Shown::Date);
        QTest::newRow("built-in d-mmm") << 16 << "" << int(Shown::Date);
        QTest::newRow("built-in time") << 20 << "" << int(Shown::Time);
        QTest::newRow("built-in date and time") << 22 << "" << int(Shown::DateTime);
        QTest::newRow("East Asian date") << 31 << "" << int(Shown::Date);
        QTest::newRow("East Asian time") << 32 << "" << int(Shown::Time);
        QTest::newRow("text") << 49 << "" << int(Shown::Number);
        // With a code given, the code decides over the id, as the last row shows: 0.00 under id 14
        // is still a number.
        QTest::newRow("custom General") << 164 << "General" << int(Shown::Number);
        QTest::newRow("custom date") << 100 << "yyyy-mm-dd" << int(Shown::Date);
        // Backslash escapes, [$-804] locale tags, quoted text and the ;@ section are passed over,
        // so only the remaining y, m and d letters count.
        QTest::newRow("escaped dashes") << 165 << "yyyy\\-mm\\-dd" << int(Shown::Date);
        QTest::newRow("locale and quoted text") << 166 << "[$-804]yyyy\"年\"m\"月\"d\"日\";@" << int(Shown::Date);
        QTest::newRow("month name") << 167 << "mmm" << int(Shown::Date);
        QTest::newRow("custom time") << 168 << "hh:mm:ss" << int(Shown::Time);
        // [h] in brackets is elapsed hours, a time, while [Red] in the colour row is only a colour
        // and leaves the code a number.
        QTest::newRow("elapsed hours") << 169 << "[h]:mm" << int(Shown::Time);
        QTest::newRow("custom date and time") << 170 << "yyyy-mm-dd hh:mm" << int(Shown::DateTime);
        QTest::newRow("number") << 171 << "0.00" << int(Shown::Number);
        QTest::newRow("colour") << 172 << "[Red]0.00" << int(Shown::Number);
        // Letters inside quotes or after a backslash are literal, so the d in "day" or in \d does
        // not make a date.
        QTest::newRow("quoted letters") << 173 << "\"day\" 0" << int(Shown::Number);
        QTest::newRow("escaped letter") << 174 << "0\\d" << int(Shown::Number);
        QTest::newRow("custom code wins over the id") << 14 << "0.00" << int(Shown::Number);
    }
    void shownAs() {
        QFETCH(int, id);
        QFETCH(QString, code);
        QFETCH(int, shown);
        QCOMPARE(int(members::cells::shownAs(id, code)), shown);
    }

    void serialText_data() {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("text");
        // In the 1900 system 32999 days lands on 1990-05-06; the same day is 31537 in the 1904
        // system, 1462 fewer.
        QTest::newRow("date") << 32999.0 << false << int(Shown::Date) << "1990-05-06";
        QTest::newRow("first day") << 1.0 << false << int(Shown::Date) << "1900-01-01";
        // Serial 60 is the 29 February 1900 that the 1900 system counts although it never existed,
        // so serials from 61 on are one day less than a plain day count from 1900-01-01: 61 is
        // 1900-03-01.
        QTest::newRow("before the false leap day") << 59.0 << false << int(Shown::Date) << "1900-02-28";
        QTest::newRow("the false leap day") << 60.0 << false << int(Shown::Date) << "1900-02-29";
        QTest::newRow("after it") << 61.0 << false << int(Shown::Date) << "1900-03-01";
        QTest::newRow("leap day") << 36585.0 << false << int(Shown::Date) << "2000-02-29";
        QTest::newRow("date drops the time") << 32999.75 << false << int(Shown::Date) << "1990-05-06";
        QTest::newRow("date and time") << 32999.5 << false << int(Shown::DateTime) << "1990-05-06 12:00:00";
        QTest::newRow("time") << 0.75 << false << int(Shown::Time) << "18:00:00";
        // 32999.9999999 is under a hundredth of a second short of midnight, so rounding to whole
        // seconds carries it into the next day.
        QTest::newRow("rounds to the next day")
            << 32999.9999999 << false << int(Shown::DateTime) << "1990-05-07 00:00:00";
        QTest::newRow("1904 workbook") << 31537.0 << true << int(Shown::Date) << "1990-05-06";
        QTest::newRow("1904 day 0") << 0.0 << true << int(Shown::Date) << "1904-01-01";
        // A negative serial is no date and falls back to number text, as does any serial shown as
        // Shown::Number.
        QTest::newRow("negative is a number") << -1.0 << false << int(Shown::Date) << "-1";
        QTest::newRow("number format") << 32999.0 << false << int(Shown::Number) << "32999";
    }
    void serialText() {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(int, shown);
        QFETCH(QString, text);
        QCOMPARE(members::cells::serialText(serial, date1904, Shown(shown)), text);
    }

    // The same workbook as two spreadsheet programs wrote it, in both formats.
    void readsWorkbooks_data() {
        QTest::addColumn<QString>("file");
        // boolean is the text expected for the single boolean cell, which differs by file as the
        // comment below says.
        QTest::addColumn<QString>("boolean");
        // freexl hands a boolean cell over as its number, or as nothing at all from the record
        // LibreOffice writes.
        QTest::newRow("xls, gnumeric") << "members.xls"
                                       << "1";
        QTest::newRow("xlsx, gnumeric (inline strings)") << "members.xlsx"
                                                         << "TRUE";
        QTest::newRow("xls, LibreOffice") << "members-lo.xls"
                                          << "";
        QTest::newRow("xlsx, LibreOffice (shared strings)") << "members-lo.xlsx"
                                                            << "TRUE";
    }
    void readsWorkbooks() {
        QFETCH(QString, file);
        QFETCH(QString, boolean);
        // All four files go through openWorkbook and the same reader calls, so one set of
        // expectations covers both formats.
        const auto book = members::openWorkbook(data(file));
        QCOMPARE(book->sheetCount(), 3);
        QCOMPARE(book->sheetName(0), QStringLiteral("会员"));
        QCOMPARE(book->sheetName(1), QStringLiteral("第二批"));
        QCOMPARE(book->sheetName(2), QStringLiteral("空表"));
        // rowCount includes the header row: the first sheet has a header and five data rows, the
        // third sheet a header only.
        QCOMPARE(book->rowCount(0), 6);
        QCOMPARE(book->rowCount(1), 2);
        QCOMPARE(book->rowCount(2), 1);
        QCOMPARE(book->cell(0, 0, 0), QStringLiteral("会员姓名"));
        QCOMPARE(book->cell(0, 0, 14), QStringLiteral("备注"));
        // Numbers as typed, a date cell as a date, an empty cell empty.
        QCOMPARE(
            sheetRow(*book, 0, 1).join(QLatin1Char('|')),
            QStringLiteral("张三|男|1990-05-06|110101900506123|某某公司|经理|北京市东城区|010-12345678|13800138000||"
                           "100001|zs@example.com|www.example.com|游泳|老会员"));
        QCOMPARE(sheetRow(*book, 0, 2).join(QLatin1Char('|')),
                 QStringLiteral("李四|女||11010119900101123X|||||13900139000||100002||||"));
        // A cell of spaces reads back unchanged; dropping such rows is up to the import, not the
        // reader.
        QCOMPARE(book->cell(0, 3, 0), QStringLiteral("   "));
        // This row has no name but holds a date, so the reader still reports it.
        QCOMPARE(book->cell(0, 4, 0), QString());
        QCOMPARE(book->cell(0, 4, 2), QStringLiteral("1990-05-08"));
        // Another date format, a boolean and a fraction.
        QCOMPARE(sheetRow(*book, 0, 5).join(QLatin1Char('|')),
                 QStringLiteral("王五|男|1985-12-31|12345||||||||||%1|3.25").arg(boolean));
        QCOMPARE(sheetRow(*book, 1, 1).mid(0, 4).join(QLatin1Char('|')),
                 QStringLiteral("赵六|女|2000-02-29|220102200002290011"));
        // Outside the sheet: empty.
        QCOMPARE(book->cell(0, 99, 0), QString());
        QCOMPARE(book->cell(0, 1, 200), QString());
        QCOMPARE(book->cell(7, 0, 0), QString());
    }

    void readsPartsNoProgramHereWrites() {
        QTemporaryDir dir;
        const auto book = members::openWorkbook(handMadeXlsx(dir.path()));
        QCOMPARE(book->sheetCount(), 3);
        QCOMPARE(book->sheetName(1), QStringLiteral("图表"));
        QCOMPARE(book->rowCount(1), 0); // a chart sheet has no cells
        QCOMPARE(book->rowCount(2), 2);
        QCOMPARE(book->cell(2, 1, 1), QStringLiteral("TRUE"));
        // Rows that hold only formatting do not count.
        QCOMPARE(book->rowCount(0), 5);
        QStringList first;
        for (int c = 0; c < 3; ++c)
            first << book->cell(0, 0, c);
        QCOMPARE(first, (QStringList{"张三", "李四 ", "内联"})); // runs joined, phonetic guide left out
        QStringList second;
        for (int c = 0; c < 9; ++c)
            second << book->cell(0, 1, c);
        // The row mixes cell kinds: dates and a date-time come out as text, booleans as TRUE or
        // FALSE, an error value as its code such as #N/A, and numbers without exponent.
        QCOMPARE(second, (QStringList{"1990-05-06", "FALSE", "公式", "#N/A", "1990-05-06 06:00:00", "1990-05-06",
                                      "1500", "2", "13800138000"}));
        // Cells can lie past column Z (index 26), and an empty cell between filled ones reads back
        // empty.
        QCOMPARE(book->cell(0, 4, 0), QStringLiteral("0.1"));
        QCOMPARE(book->cell(0, 4, 1), QString());
        QCOMPARE(book->cell(0, 4, 26), QStringLiteral("7"));
    }

    void importsEveryRowOfEverySheet_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("boolean");
        QTest::newRow("xls") << "members.xls"
                             << "1";
        QTest::newRow("xlsx") << "members.xlsx"
                              << "TRUE";
        QTest::newRow("xls, LibreOffice") << "members-lo.xls"
                                          << "";
        QTest::newRow("xlsx, LibreOffice") << "members-lo.xlsx"
                                           << "TRUE";
    }
    void importsEveryRowOfEverySheet() {
        QFETCH(QString, file);
        QFETCH(QString, boolean);
        TestApp app; // today is 2026-12-01
        app.loginAs(QStringLiteral("admin"));
        const Outcome o = members::importMembers(*app.ctx, data(file));
        QVERIFY(o.ok);
        QCOMPARE(o.message, kDone);
        // value holds the count of members added, as text: three from the first sheet and one from
        // the second.
        QCOMPARE(o.value, QStringLiteral("4"));
        // Header rows and the rows with an empty or blank first cell are not members; an empty
        // birthday is today.
        QCOMPARE(imported(app.db()), (QStringList{
                                         fields({"张三", "男", "1990-05-06", "110101900506123", "某某公司", "经理",
                                                 "北京市东城区", "010-12345678", "13800138000", "", "100001",
                                                 "zs@example.com", "www.example.com", "游泳", "老会员", "0", "0"}),
                                         fields({"李四", "女", "2026-12-01", "11010119900101123X", "", "", "", "",
                                                 "13900139000", "", "100002", "", "", "", "", "0", "0"}),
                                         fields({"王五", "男", "1985-12-31", "12345", "", "", "", "", "", "", "", "",
                                                 "", boolean, "3.25", "0", "0"}),
                                         fields({"赵六", "女", "2000-02-29", "220102200002290011", "", "", "", "",
                                                 "18600001111", "", "", "", "", "", "", "0", "0"}),
                                     }));
        // A success writes one log row naming the source file, not one row per member.
        QCOMPARE(logRows(app.db()),
                 QStringList{QStringLiteral("admin|2001|成功|客户档案导入成功。源文件[%1]").arg(file)});
        // The import's own transaction is committed and closed, not left open on the connection.
        QVERIFY(!app.db().inTransaction());
    }

    void headerOnlyImportsNothingAndSucceeds_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "headeronly.xls";
        QTest::newRow("xlsx") << "headeronly.xlsx";
    }
    void headerOnlyImportsNothingAndSucceeds() {
        QFETCH(QString, file);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Outcome o = members::importMembers(*app.ctx, data(file));
        QVERIFY(o.ok);
        QCOMPARE(o.message, kDone);
        // Zero members is still a success, and it is logged like any other.
        QCOMPARE(o.value, QStringLiteral("0"));
        QCOMPARE(imported(app.db()), QStringList());
        QCOMPARE(logRows(app.db()),
                 QStringList{QStringLiteral("admin|2001|成功|客户档案导入成功。源文件[%1]").arg(file)});
    }

    // A text longer than its column fails its row: nothing of the workbook stays, also not the rows
    // before it, and the message names the member of that row.
    void tooLongTextFailsTheWholeImport_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "toolong.xls";
        QTest::newRow("xlsx") << "toolong.xlsx";
    }
    void tooLongTextFailsTheWholeImport() {
        QFETCH(QString, file);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Outcome o = members::importMembers(*app.ctx, data(file));
        QVERIFY(!o.ok);
        // The message names the member of the failing row; the rows before it are gone as well.
        QCOMPARE(o.message, QStringLiteral("客户<乙>所在的数据行格式不正确,数据导入失败!"));
        QCOMPARE(o.icon, Prompts::Icon::Error);
        QCOMPARE(imported(app.db()), QStringList());
        // The failure is logged although the member rows were rolled back.
        QCOMPARE(logRows(app.db()), QStringList{kFailedLog});
        QVERIFY(!app.db().inTransaction());
    }

    void lengthsFollowTheColumns_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        // Name, ID number, web and remark are tried at their limit and one past it; for sex and
        // postal code only a too-long text is tried.
        QTest::newRow("name 40") << 0 << 40 << true;
        QTest::newRow("name 41") << 0 << 41 << false;
        QTest::newRow("sex 3") << 1 << 3 << false;
        QTest::newRow("ID number 18") << 3 << 18 << true;
        QTest::newRow("ID number 19") << 3 << 19 << false;
        QTest::newRow("postal code 7") << 10 << 7 << false;
        QTest::newRow("web 255") << 12 << 255 << true;
        QTest::newRow("web 256") << 12 << 256 << false;
        QTest::newRow("remark 200") << 14 << 200 << true;
        QTest::newRow("remark 201") << 14 << 201 << false;
    }
    // Through a workbook made here, so that every column can be tried.
    void lengthsFollowTheColumns() {
        QFETCH(int, column);
        QFETCH(int, length);
        QFETCH(bool, fits);
        QTemporaryDir dir;
        // Builds a minimal package with a workbook, its relationships and one worksheet, and no
        // [Content_Types].xml, with the root _rels directory left empty; an import that fits shows
        // the reader accepts that.
        QDir().mkpath(dir.path() + QStringLiteral("/p/_rels"));
        QDir().mkpath(dir.path() + QStringLiteral("/p/xl/_rels"));
        QDir().mkpath(dir.path() + QStringLiteral("/p/xl/worksheets"));
        writeFile(dir.path() + QStringLiteral("/p/xl/_rels"), QStringLiteral("workbook.xml.rels"),
                  R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="r1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
</Relationships>)");
        writeFile(
            dir.path() + QStringLiteral("/p/xl"), QStringLiteral("workbook.xml"),
            R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="a" sheetId="1" r:id="r1"/></sheets></workbook>)");
        // Characters outside the basic plane count once.
        const QString text = column == 0 ? QString(length, QChar(0x5f20))
                                         : QString::fromUcs4(std::u32string(size_t(length), U'\U00020000').c_str());
        QByteArray row = "<row r=\"2\">";
        // A row with an empty name is not imported, so every other column is tried on a row named
        // 名, which the failure message then names.
        if (column != 0)
            row += "<c r=\"A2\" t=\"inlineStr\"><is><t>名</t></is></c>";
        // The column letter is 'A' plus the index, which is enough for the columns up to O tried
        // here.
        row += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>")
                   .arg(QChar(QLatin1Char('A').unicode() + column) + QStringLiteral("2"), text)
                   .toUtf8();
        row += "</row>";
        writeFile(dir.path() + QStringLiteral("/p/xl/worksheets"), QStringLiteral("sheet1.xml"),
                  "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                  "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>h</t></is></c></row>" +
                      row + "</sheetData></worksheet>");
        QProcess zip;
        zip.setWorkingDirectory(dir.path() + QStringLiteral("/p"));
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), dir.path() + "/l.xlsx", "."});
        // Unlike the helper above, a failing zip here only fails this test row.
        QVERIFY(zip.waitForFinished(20000) && zip.exitCode() == 0);

        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Outcome o = members::importMembers(*app.ctx, dir.path() + QStringLiteral("/l.xlsx"));
        // A fitting text adds exactly one member; a too-long one leaves none.
        QCOMPARE(o.ok, fits);
        QCOMPARE(imported(app.db()).size(), fits ? 1 : 0);
        if (!fits)
            QCOMPARE(o.message, QStringLiteral("客户<%1>所在的数据行格式不正确,数据导入失败!")
                                    .arg(column == 0 ? text : QStringLiteral("名")));
    }

    // The database refuses a row of the second sheet: the first sheet's rows go too.
    void rowTheDatabaseRefusesRollsBackEverySheet_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "members.xls";
        QTest::newRow("xlsx") << "members-lo.xlsx";
    }
    void rowTheDatabaseRefusesRollsBackEverySheet() {
        QFETCH(QString, file);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // This centre keeps ID numbers unique; 赵六's is taken already.
        app.db().exec(QStringLiteral("create unique index ux_test_CustomerID on CustomerInfo(CustomerID)"));
        app.db().exec(
            QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID) values('早到','220102200002290011')"));
        // The unique index makes the insert for the second sheet's row fail after the first
        // sheet's rows went in.
        const Outcome o = members::importMembers(*app.ctx, data(file));
        QVERIFY(!o.ok);
        QCOMPARE(o.message, QStringLiteral("客户<赵六>所在的数据行格式不正确,数据导入失败!"));
        // Only the row put in before the import remains.
        QCOMPARE(imported(app.db()), QStringList{QStringLiteral("早到|||220102200002290011||||||||||||0|0")});
        QCOMPARE(logRows(app.db()), QStringList{kFailedLog});
        QVERIFY(!app.db().inTransaction());
        // The connection goes on: a later import of another workbook works.
        QVERIFY(members::importMembers(*app.ctx, data(QStringLiteral("headeronly.xlsx"))).ok);
    }

    void unreadableFileSaysSo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty: the file is not there
        QTest::addColumn<QString>("why");
        // A missing file and an unreadable one give different reasons after the file name.
        QTest::newRow("missing") << "gone.xls" << QByteArray() << "文件不存在或无法打开";
        QTest::newRow("text named .xls") << "notes.xls" << QByteArray("name,sex\n张三,男\n")
                                         << "它不是Excel工作簿(.xls或.xlsx)";
        // A single newline is a file that exists but is not a workbook.
        QTest::newRow("empty file") << "empty.xlsx" << QByteArray("\n") << "它不是Excel工作簿(.xls或.xlsx)";
        // The cut-off cases take the first bytes of real workbooks, so the format is still
        // recognised but its content cannot be read, which gives the "may be damaged" reason for
        // that format instead of "not a workbook".
        QFile real(data(QStringLiteral("members.xlsx")));
        QVERIFY(real.open(QIODevice::ReadOnly));
        QTest::newRow("cut-off xlsx") << "cut.xlsx" << real.read(3000)
                                      << "它不是可以读取的Excel工作簿(.xlsx),文件可能已损坏";
        QFile xls(data(QStringLiteral("members.xls")));
        QVERIFY(xls.open(QIODevice::ReadOnly));
        QTest::newRow("cut-off xls") << "cut.xls" << xls.read(1024)
                                     << "它不是可以读取的Excel 97-2003工作簿(.xls),文件可能已损坏";
    }
    void unreadableFileSaysSo() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QTemporaryDir dir;
        const QString path =
            bytes.isEmpty() ? dir.path() + QLatin1Char('/') + name : writeFile(dir.path(), name, bytes);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Outcome o = members::importMembers(*app.ctx, path);
        QVERIFY(!o.ok);
        // The message holds the file name alone, not the temporary directory's path.
        QCOMPARE(o.message, QStringLiteral("无法读取文件[%1]:%2,数据导入失败!").arg(name, why));
        QCOMPARE(imported(app.db()), QStringList());
        QCOMPARE(logRows(app.db()), QStringList{kFailedLog});
    }

    // freexl opens a workbook holding a text cell of no characters, then finds no sheet in it; a
    // workbook always has one, so that is a file it cannot read, never an empty import.
    void xlsWithAnEmptyTextCellIsNotSilentlyEmpty() {
        // openWorkbook throws WorkbookError for this file; importMembers does not let that escape
        // but returns a failed Outcome shaped like the other read errors.
        QVERIFY_THROWS_EXCEPTION(members::WorkbookError, members::openWorkbook(data(QStringLiteral("emptytext.xls"))));
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const Outcome o = members::importMembers(*app.ctx, data(QStringLiteral("emptytext.xls")));
        QVERIFY(!o.ok);
        QVERIFY2(o.message.startsWith(QStringLiteral("无法读取文件[emptytext.xls]:")), qPrintable(o.message));
        QVERIFY(o.message.endsWith(QStringLiteral(",数据导入失败!")));
        QCOMPARE(logRows(app.db()), QStringList{kFailedLog});
    }

    // Inside a transaction someone else opened, the import joins it: it commits nothing of it, and
    // a failing import undoes only its own rows.
    void joinsAnOpenTransaction() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        {
            // Leaving this scope without a commit rolls the outer transaction back, as the closing
            // brace relies on.
            Transaction outer(db);
            db.exec(QStringLiteral("insert into CustomerInfo(CustomerName) values('先来')"));
            // The import succeeds but must not commit or end the outer transaction.
            QVERIFY(members::importMembers(*app.ctx, data(QStringLiteral("members.xlsx"))).ok);
            QVERIFY(db.inTransaction());
            QVERIFY(!members::importMembers(*app.ctx, data(QStringLiteral("toolong.xlsx"))).ok);
            // Five rows: the one inserted above and four from members.xlsx; the failed second
            // import removed only its own rows.
            QCOMPARE(imported(db).size(), 5);
            QVERIFY(db.inTransaction());
        } // rolled back
        QCOMPARE(imported(db), QStringList());
        // The log rows were written inside the outer transaction too, so they go with its
        // rollback.
        QCOMPARE(logRows(db), QStringList());
    }

    void progressFollowsTheRowsAndStopRollsBack() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QList<std::pair<int, int>> calls;
        // The callback gets the rows done and the total data rows over all sheets; returning true
        // lets the import go on.
        Outcome o = members::importMembers(*app.ctx, data(QStringLiteral("members.xls")), [&](int done, int total) {
            calls.append({done, total});
            return true;
        });
        QVERIFY(o.ok);
        // Five data rows on the first sheet, one on the second, none on the third.
        QVERIFY(!calls.isEmpty());
        // The first call comes before any row, with done 0, and the last has done equal to total;
        // done never goes down in between.
        QCOMPARE(calls.first(), std::make_pair(0, 6));
        QCOMPARE(calls.last(), std::make_pair(6, 6));
        for (qsizetype i = 1; i < calls.size(); ++i)
            QVERIFY(calls[i].first >= calls[i - 1].first);

        TestApp stopped;
        stopped.loginAs(QStringLiteral("admin"));
        // This callback returns false only when done equals total, so the import stops at its very
        // end: even with every row read, nothing is kept and nothing is logged.
        o = members::importMembers(*stopped.ctx, data(QStringLiteral("members.xlsx")),
                                   [](int done, int total) { return done < total; });
        QVERIFY(!o.ok);
        // A stop carries no message, unlike a failure.
        QVERIFY(o.message.isEmpty());
        QCOMPARE(imported(stopped.db()), QStringList());
        QCOMPARE(logRows(stopped.db()), QStringList());
        QVERIFY(!stopped.db().inTransaction());
    }
};

// Runs the tests under a QCoreApplication, as none of them needs a GUI.
QTEST_GUILESS_MAIN(TestMemberImport)
#include "tst_memberimport.moc"
