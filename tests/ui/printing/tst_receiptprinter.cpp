/*
 * Checks the receipt printer end to end against a fake printer host. An order ticket or a receipt
 * is printed to a PDF file, the PDF is turned back into text by an external tool, and its lines
 * are compared with the expected layout. A missing printer must give only a prompt and no file.
 * The font helpers must turn stored settings, including a colour kept in Windows byte order, into
 * a Qt font and colour. Each test builds its own TestApp and PrinterHostGuard, so the host is
 * reset when the test returns.
 */
#include "printerhostguard.h"
#include "testsupport.h"

#include "printing/receiptprinter.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {
// Runs a tool and returns its standard output. If the tool times out after 60 seconds or exits
// non-zero, it returns a marker carrying the error output instead, so the following comparison
// fails with a readable reason.
QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

receipt::OrderTicket ticket() {
    receipt::OrderTicket t;
    t.handCard = QStringLiteral("8");
    t.handCardType = QStringLiteral("男宾");
    t.room = QStringLiteral("V01");
    t.roomName = QStringLiteral("贵宾一");
    t.openedAt = QStringLiteral("2026-12-01 10:00:00");
    t.bill = QStringLiteral("202612010001");
    // Amounts are in fen. The gift line keeps its 3000 unit price but has an amount of 0, so the
    // ticket shows "30" and "0.00" for it.
    t.lines = {{QStringLiteral("足浴"), Money::fromFen(8800), 1, Money::fromFen(8800)},
               {QStringLiteral("果盘(赠)"), Money::fromFen(3000), 1, Money::fromFen(0)}};
    // 8800 fen prints as 88.00. Only the paid line counts towards the total.
    t.total = Money::fromFen(8800);
    return t;
}
} // namespace

class TestReceiptPrinter : public QObject {
    Q_OBJECT
private slots:
    void missingPrinterPrintsNothing() {
        TestApp app;
        // This name is not among the host's printers, so the printer lookup fails even though a
        // PDF target is set up for another name.
        app.ctx->print.CUSTPrintSettings.PrinterName = QStringLiteral("旧打印机");
        const QString pdf = app.dir.filePath(QStringLiteral("out.pdf"));
        PrinterHostGuard host({QStringLiteral("前台")}, {{QStringLiteral("前台"), pdf}});
        // Here -1 goes with the not-found prompt and with no file being written.
        QCOMPARE(PrintOrderTicket(*app.ctx, ticket()), -1);
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Information);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("没有找到打印机!"));
        QVERIFY(!QFile::exists(pdf));
    }

    // The ticket on a PDF printer, read back as text: the Chinese lines are there, in order.
    void orderTicketToPdf() {
        TestApp app;
        THCPrintInfo &s = app.ctx->print.CUSTPrintSettings;
        s.PrinterName = QStringLiteral("前台");
        s.PrinterTitle = QStringLiteral("水韵浴场");
        s.PrinterWelcome = QStringLiteral("欢迎再来"); // not on an order ticket
        const QString pdf = app.dir.filePath(QStringLiteral("ticket.pdf"));
        PrinterHostGuard host({QStringLiteral("前台")}, {{QStringLiteral("前台"), pdf}});
        // The value returned here matches the ticket's two item lines.
        QCOMPARE(PrintOrderTicket(*app.ctx, ticket()), 2);
        QVERIFY(app.prompts.shown.isEmpty());

        // The layout mode keeps the columns apart with runs of spaces, so each line is simplified
        // below to compare words separated by single spaces.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QStringList lines;
        for (const QString &l : text.split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.simplified();
        const QStringList expected{
            QStringLiteral("水韵浴场"),
            QStringLiteral("------------------------------"),
            QStringLiteral("餐桌号:8 餐桌类型:男宾"),
            QStringLiteral("房间号:V01 房间类型:贵宾一"),
            QStringLiteral("开单时间:2026-12-01 10:00:00"),
            QStringLiteral("单据号:202612010001"),
            QStringLiteral("------------------------------"),
            QStringLiteral("消费项目 单价 数量 金额"),
            QStringLiteral("足浴 88 1 88.00"),
            QStringLiteral("果盘(赠) 30 1 0.00"),
            QStringLiteral("------------------------------"),
            QStringLiteral("本次消费金额:88.00"),
        };
        QCOMPARE(lines, expected);
        // The job carries the title.
        QVERIFY2(run(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("水韵浴场")), qPrintable(pdf));
    }

    void receiptWithClosingText() {
        TestApp app;
        THCPrintInfo &s = app.ctx->print.CUSTPrintSettings;
        s.PrinterName = QStringLiteral("前台");
        s.PrinterTitle = QStringLiteral("水韵浴场");
        s.PrinterWelcome = QStringLiteral("谢谢惠顾欢迎下次光临祝您身体健康");
        const QString pdf = app.dir.filePath(QStringLiteral("receipt.pdf"));
        PrinterHostGuard host({QStringLiteral("前台")}, {{QStringLiteral("前台"), pdf}});
        // The welcome text is printed after the body because the last argument is true.
        QCOMPARE(printReceipt(*app.ctx, {QStringLiteral("充值金额:100.00")}, true), 1);
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QStringList lines;
        for (const QString &l : text.split(QLatin1Char('\n')))
            if (!l.trimmed().isEmpty())
                lines << l.trimmed();
        // The first two lines are skipped. The closing text comes back split over two lines, so it
        // is wrapped to the page width rather than cut.
        QCOMPARE(lines.mid(2), (QStringList{QStringLiteral("充值金额:100.00"),
                                            QStringLiteral("谢谢惠顾欢迎下次光临祝您身体"), QStringLiteral("健康")}));
    }

    void fontFromSettings() {
        FontSpec spec;
        spec.face = QStringLiteral("WenQuanYi Micro Hei");
        spec.size = 14;
        spec.italic = true;
        spec.underline = true;
        // With red in the low byte, 0x0000ff reads back as QColor(255, 0, 0).
        spec.color = 0x0000ff; // Windows RGB: red in the low byte
        const QFont f = toQFont(spec);
        QCOMPARE(f.family(), spec.face);
        QCOMPARE(f.pointSize(), 14);
        QVERIFY(f.italic() && f.underline() && !f.bold() && !f.strikeOut());
        QCOMPARE(fontColor(spec), QColor(255, 0, 0));
        // The bytes run from red up: 0x102030 gives red 0x30, green 0x20 and blue 0x10.
        spec.color = 0x102030;
        QCOMPARE(fontColor(spec), QColor(0x30, 0x20, 0x10));
    }
};

QTEST_MAIN(TestReceiptPrinter)
#include "tst_receiptprinter.moc"
