#include "printing/receiptprinter.h"

#include "app/appcontext.h"
#include "app/prompts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace printerhost {
namespace {
Host &current() {
    static Host h;
    return h;
}
} // namespace

void setHost(Host host) {
    current() = std::move(host);
}

QStringList availablePrinters() {
    if (current().names)
        return current().names();
    return QPrinterInfo::availablePrinterNames();
}

std::unique_ptr<QPrinter> printerNamed(const QString &name) {
    if (current().open)
        return current().open(name);
    // Chosen among the installed printers by exact name, as the settings window lists them.
    if (name.isEmpty() || !QPrinterInfo::availablePrinterNames().contains(name))
        return nullptr;
    const QPrinterInfo info = QPrinterInfo::printerInfo(name);
    if (info.isNull())
        return nullptr;
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}
} // namespace printerhost

QFont toQFont(const FontSpec &spec) {
    QFont f;
    // Receipt columns are padded with blanks by byte count, which lines up only in a face whose
    // Latin letters are half as wide as a Chinese character, as the stored "宋体" is. Where that
    // face is not installed, the fixed-pitch face of the Chinese font package stands in for it.
    f.setFamilies({spec.face, QStringLiteral("WenQuanYi Micro Hei Mono")});
    f.setPointSize(spec.size > 0 ? spec.size : 8);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setStrikeOut(spec.strikeOut);
    return f;
}

QColor fontColor(const FontSpec &spec) {
    return QColor(int(spec.color & 0xff), int((spec.color >> 8) & 0xff), int((spec.color >> 16) & 0xff));
}

bool renderPage(QPrinter &printer, const receipt::Page &page) {
    printer.setDocName(page.jobName);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QFont title = toQFont(page.titleFont);
    const QFont body = toQFont(page.bodyFont);
    // The layout places the top of each line; a painter draws on the baseline.
    const int titleAscent = QFontMetrics(title, &printer).ascent();
    const int bodyAscent = QFontMetrics(body, &printer).ascent();
    try {
        for (const receipt::Draw &d : page.draws) {
            const bool isTitle = d.font == receipt::Font::Title;
            painter.setFont(isTitle ? title : body);
            painter.setPen(fontColor(isTitle ? page.titleFont : page.bodyFont));
            painter.drawText(QPoint(d.x, d.y + (isTitle ? titleAscent : bodyAscent)), d.text);
        }
    } catch (...) {
        painter.end(); // the spooler still gets what was drawn
        throw;
    }
    return painter.end();
}

int printReceipt(AppContext &ctx, const QStringList &lines, bool withClosingText) {
    const THCPrintInfo &s = ctx.print.CUSTPrintSettings;
    std::unique_ptr<QPrinter> printer = printerhost::printerNamed(s.PrinterName);
    if (!printer) {
        ctx.prompts->info(QStringLiteral("没有找到打印机!"));
        return -1;
    }
    const receipt::Page page =
        receipt::layout(s, lines, withClosingText, printer->logicalDpiX(), printer->logicalDpiY());
    if (!renderPage(*printer, page)) {
        ctx.prompts->error(QStringLiteral("打印机无法打印!"));
        return -1;
    }
    return static_cast<int>(lines.size());
}

int PrintOrderTicket(AppContext &ctx, const receipt::OrderTicket &t) {
    if (printReceipt(ctx, receipt::orderTicketLines(t), false) < 0)
        return -1;
    return static_cast<int>(t.lines.size());
}
