/*
 * Checks the receipt text helpers against fixed expected strings: widths counted in GB18030 bytes,
 * filling and wrapping by those widths, the column layout of item rows, printer resolution turned
 * into pixels per millimetre, and the position of each drawn row on a page. Each data-driven slot
 * pairs a _data table of named columns with a body that fetches them and compares one receipt call
 * with the expected value. The expected strings of the later cases follow from the byte widths
 * checked first, and the layout and order-ticket cases combine the line builders checked before
 * them.
 */
#include "printing/receipt.h"

#include <QTest>

using receipt::Draw;
using receipt::Font;

namespace {
const QString kFourByte = QString::fromUcs4(U"\U00020000"); // GB18030 95 32 82 36
const QString kEmoji = QString::fromUcs4(U"\U0001F600");
// Builds n ASCII letters of one byte each, so in the width cases its length equals its byte count.
QString a(int n) {
    return QString(n, QLatin1Char('a'));
}
} // namespace

class TestReceipt : public QObject {
    Q_OBJECT
private slots:
    // Widths follow GB18030: one byte for ASCII, two for common Chinese characters and full-width
    // signs, four for characters outside the Basic Multilingual Plane. QString holds those as
    // surrogate pairs, so the byte count is not the UTF-16 length.
    void byteLengths_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("ascii") << "Ab1 " << 4;
        QTest::newRow("chinese two bytes each") << "浴场" << 4;
        QTest::newRow("full-width yuan sign") << "￥" << 2;
        QTest::newRow("four-byte ideograph") << kFourByte << 4;
        QTest::newRow("emoji") << kEmoji << 4;
        QTest::newRow("empty") << "" << 0;
    }
    void byteLengths() {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(receipt::gbBytes(text), bytes);
    }

    // Pins the actual bytes written for a four-byte character, not just how many there are.
    void fourByteEncoding() { QCOMPARE(receipt::gbEncode(kFourByte), QByteArray("\x95\x32\x82\x36")); }

    // FillString repeats fill |n| times; the negative row fixes that a negative count uses its
    // magnitude instead of giving an empty string.
    void fillString_data() {
        QTest::addColumn<QString>("fill");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("result");
        QTest::newRow("positive") << "-" << 3 << "---";
        QTest::newRow("zero") << " " << 0 << "";
        QTest::newRow("negative counts its magnitude") << "x" << -2 << "xx";
    }
    void fillString() {
        QFETCH(QString, fill);
        QFETCH(int, n);
        QFETCH(QString, result);
        QCOMPARE(receipt::FillString(fill, n), result);
    }

    // Blanks follow |(19 - bytes) / 2| with truncating division: 7 bytes give 12/2 = 6, 8 give
    // 11/2 = 5, empty gives 19/2 = 9, 20 give -1/2 = 0, and 25 give -6/2 = -3, whose magnitude
    // still indents an overlong title by 3.
    void titleLine_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("blanks");
        QTest::newRow("19 bytes") << a(19) << 0;
        QTest::newRow("20 bytes: -1 div 2 is 0") << a(20) << 0;
        QTest::newRow("7 bytes") << a(7) << 6;
        QTest::newRow("25 bytes: magnitude of -3") << a(25) << 3;
        QTest::newRow("chinese 8 bytes") << QStringLiteral("水韵浴场") << 5;
        QTest::newRow("empty") << QString() << 9;
    }
    void titleLine() {
        QFETCH(QString, title);
        QFETCH(int, blanks);
        QCOMPARE(receipt::titleLine(title), QString(blanks, QLatin1Char(' ')) + title);
    }

    // Cut points sit at each 28th byte of the whole text, not 28 bytes per line: a line ends with
    // the character that reaches or crosses the next multiple of 28, so it may hold 29 or 31 bytes
    // and the next line is shorter. In the mixed row "x" and 13 Chinese characters make 27 bytes,
    // the 14th crosses 28 and ends the line at 29, leaving the last two characters, 4 bytes.
    void closingText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("28 bytes: one line") << a(28) << QStringList{a(28)};
        QTest::newRow("29 bytes: two lines") << a(29) << QStringList{a(28), "a"};
        QTest::newRow("exactly two full lines") << a(56) << QStringList{a(28), a(28)};
        QTest::newRow("character straddling byte 28 stays on the first line")
            << a(27) + "中b" << QStringList{a(27) + "中", "b"};
        QTest::newRow("after a 29-byte line the next ends at 56")
            << a(27) + "中" + a(27) + "bc" << QStringList{a(27) + "中", a(27), "bc"};
        QTest::newRow("four-byte character across byte 28 is never split")
            << a(27) + kFourByte + "c" << QStringList{a(27) + kFourByte, "c"};
        QTest::newRow("emoji across byte 28 is never split")
            << a(26) + kEmoji + "cd" << QStringList{a(26) + kEmoji, "cd"};
        QTest::newRow("mixed: odd start shifts the chinese")
            << "x" + QStringLiteral("谢谢惠顾欢迎下次光临祝您身体健康")
            << QStringList{"x" + QStringLiteral("谢谢惠顾欢迎下次光临祝您身体"), QStringLiteral("健康")};
    }
    void closingText() {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(receipt::closingLines(text), lines);
    }

    // The first part is trimmed, then one of 8 bytes or fewer is padded with spaces to 15 bytes,
    // while 9 and 14 bytes stay unpadded; the second part follows with nothing in between. 餐桌号:1
    // is 6 + 1 + 1 = 8 bytes, hence 7 spaces.
    void pairedLine_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("line");
        QTest::newRow("8 bytes padded to 15") << QStringLiteral("餐桌号:1") << QStringLiteral("餐桌号:1       |");
        QTest::newRow("9 bytes as it is") << QStringLiteral("餐桌号:12") << QStringLiteral("餐桌号:12|");
        QTest::newRow("14 bytes as it is") << QStringLiteral("餐桌号:1234567") << QStringLiteral("餐桌号:1234567|");
        QTest::newRow("trimmed first") << QStringLiteral("  卡号:1  ") << QStringLiteral("卡号:1         |");
    }
    void pairedLine() {
        QFETCH(QString, first);
        QFETCH(QString, line);
        QCOMPARE(receipt::pairedLine(first, QStringLiteral("|")), line);
    }

    // A row is a 14-byte name column, a price and a quantity each 5 wide, then the amount with two
    // decimals. A trimmed name under 14 bytes is padded to 14 (茶 is 2 bytes plus 12 spaces); one
    // of 14 bytes or more gets a row of its own and the numbers move to a row starting with 14
    // spaces. Prices drop trailing zeros (2500 fen shows 25, 1250 shows 12.5), and an 8-character
    // price overruns its column with no separator.
    void itemLines_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("priceFen");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<qint64>("amountFen");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("short name") << "茶" << qint64(2500) << qint64(1) << qint64(2500)
                                    << QStringList{QStringLiteral("茶            25   1    25.00")};
        QTest::newRow("13 bytes padded") << QStringLiteral("足浴按摩服abc") << qint64(1250) << qint64(2) << qint64(2500)
                                         << QStringList{QStringLiteral("足浴按摩服abc 12.5 2    25.00")};
        QTest::newRow("14 bytes on its own row")
            << QStringLiteral("足浴按摩服务套") << qint64(8800) << qint64(1) << qint64(8800)
            << QStringList{QStringLiteral("足浴按摩服务套"), QStringLiteral("              88   1    88.00")};
        QTest::newRow("gift, trimmed") << QStringLiteral(" 果盘(赠) ") << qint64(3000) << qint64(1) << qint64(0)
                                       << QStringList{QStringLiteral("果盘(赠)      30   1    0.00")};
        QTest::newRow("return line negative")
            << QStringLiteral("啤酒(退)") << qint64(1000) << qint64(-2) << qint64(-2000)
            << QStringList{QStringLiteral("啤酒(退)      10   -2   -20.00")};
        QTest::newRow("long price not cut") << "VIP" << qint64(12345650) << qint64(1) << qint64(12345650)
                                            << QStringList{QStringLiteral("VIP           123456.51    123456.50")};
    }
    void itemLines() {
        QFETCH(QString, name);
        QFETCH(qint64, priceFen);
        QFETCH(qint64, quantity);
        QFETCH(qint64, amountFen);
        QFETCH(QStringList, rows);
        QCOMPARE(receipt::itemLines(name, Money::fromFen(priceFen), quantity, Money::fromFen(amountFen)), rows);
    }

    // Pixels per mm are dpi / 25.4 rounded to the nearest integer: 96 gives 3.78 → 4, 203 gives
    // 7.99 → 8, 1200 gives 47.24 → 47, so 1200 does not give twice the 24 of 600.
    void pixelsPerMm_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("px");
        QTest::newRow("screen 96") << 96 << 4;
        QTest::newRow("thermal 203") << 203 << 8;
        QTest::newRow("300") << 300 << 12;
        QTest::newRow("600") << 600 << 24;
        QTest::newRow("1200") << 1200 << 47;
    }
    void pixelsPerMm() {
        QFETCH(int, dpi);
        QFETCH(int, px);
        QCOMPARE(receipt::pixelsPerMm(dpi), px);
    }

    // Left 3 mm at 12 px/mm puts every row at x = 36; Top 5 mm at 24 px/mm puts the title at y =
    // 120, and each later row is RowSpace 4 mm = 96 px lower. The 8-byte title gets 5 blanks, and
    // the 30-byte closing text wraps into 28 and 2 bytes after the body lines.
    void pageLayout() {
        THCPrintInfo s;
        s.PrinterTitle = QStringLiteral("水韵浴场");
        s.Left = 3;
        s.Top = 5;
        s.RowSpace = 4;
        s.PrinterWelcome = a(30);
        // 300 dpi across, 600 down: 12 and 24 pixels per mm.
        const receipt::Page page = receipt::layout(s, {"L1", "L2"}, true, 300, 600);
        QCOMPARE(page.jobName, s.PrinterTitle);
        const QList<Draw> expected{
            {36, 120, Font::Title, QStringLiteral("     水韵浴场")},
            {36, 216, Font::Body, receipt::kRule},
            {36, 312, Font::Body, "L1"},
            {36, 408, Font::Body, "L2"},
            {36, 504, Font::Body, a(28)},
            {36, 600, Font::Body, "aa"},
        };
        QCOMPARE(page.draws, expected);
        QCOMPARE(receipt::kRule.size(), 30);

        // Without the closing text, or with a short one.
        QCOMPARE(receipt::layout(s, {"L1"}, false, 300, 600).draws.size(), 3);
        // With closing text off, only the title, the rule and L1 are drawn. With no body lines, a
        // short closing text fits one row and takes the third position, 120 + 2 × 96 = 312.
        s.PrinterWelcome = QStringLiteral("欢迎再来");
        const receipt::Page shortClosing = receipt::layout(s, {}, true, 300, 600);
        QCOMPARE(shortClosing.draws.back(), (Draw{36, 312, Font::Body, QStringLiteral("欢迎再来")}));
    }

    // The hand card is trimmed before use, and both header pairs carry two spaces more than
    // pairedLine alone gives: 8 bytes padded to 15 then 2, and 10 bytes then 2. An item name of 16
    // bytes wraps as in itemLines, and the total 63.00 is 88.00 + 0.00 - 25.00, the return
    // subtracting.
    void orderTicket() {
        receipt::OrderTicket t;
        t.handCard = QStringLiteral(" 8 ");
        t.handCardType = QStringLiteral("男宾");
        t.room = QStringLiteral("V01");
        t.roomName = QStringLiteral("贵宾一");
        t.openedAt = QStringLiteral("2026-12-01 10:00:00");
        t.bill = QStringLiteral("202612010001");
        t.lines = {{QStringLiteral("足浴"), Money::fromFen(8800), 1, Money::fromFen(8800)},
                   {QStringLiteral("泰式按摩全身(赠)"), Money::fromFen(12800), 1, Money::fromFen(0)},
                   {QStringLiteral("啤酒(退)"), Money::fromFen(1250), -2, Money::fromFen(-2500)}};
        t.total = Money::fromFen(6300);
        const QStringList expected{
            QStringLiteral("餐桌号:8         餐桌类型:男宾"), QStringLiteral("房间号:V01  房间类型:贵宾一"),
            QStringLiteral("开单时间:2026-12-01 10:00:00"),   QStringLiteral("单据号:202612010001"),
            QStringLiteral("------------------------------"), QStringLiteral("消费项目      单价 数量 金额"),
            QStringLiteral("足浴          88   1    88.00"),  QStringLiteral("泰式按摩全身(赠)"),
            QStringLiteral("              128  1    0.00"),   QStringLiteral("啤酒(退)      12.5 -2   -25.00"),
            QStringLiteral("------------------------------"), QStringLiteral("本次消费金额:63.00"),
        };
        QCOMPARE(receipt::orderTicketLines(t), expected);
    }
};

QTEST_GUILESS_MAIN(TestReceipt)
#include "tst_receipt.moc"
