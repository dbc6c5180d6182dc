// Front-desk receipts on a printer chosen by name, and the printers the system offers.
#pragma once

#include "printing/receipt.h"

#include <QFont>
#include <QStringList>

#include <functional>
#include <memory>

class AppContext;
class QPrinter;

// The installed printers, behind one seam so that tests can list fixed names and print to a PDF.
namespace printerhost {
struct Host {
    std::function<QStringList()> names;
    // A printer set up for the name, or nullptr when there is none.
    std::function<std::unique_ptr<QPrinter>(const QString &name)> open;
};
// An empty host gives back the system's printers.
void setHost(Host host);
QStringList availablePrinters();
std::unique_ptr<QPrinter> printerNamed(const QString &name);
} // namespace printerhost

// The font a print setting describes (colour apart: see fontColor).
QFont toQFont(const FontSpec &spec);
// A Windows RGB value (0x00BBGGRR) as a colour.
QColor fontColor(const FontSpec &spec);

// Paints the page on the printer as one document; the document is ended even when painting stops
// half-way. False when the printer would not start it.
bool renderPage(QPrinter &printer, const receipt::Page &page);

// The front-desk receipt page with the caller's lines on the printer of ctx.print.CUSTPrintSettings:
// -1 when that printer is not installed ("没有找到打印机!") or would not print, else the number of
// lines given.
int printReceipt(AppContext &ctx, const QStringList &lines, bool withClosingText);

// The consumption ticket: -1 when the printer is missing, else the number of bill lines printed.
int PrintOrderTicket(AppContext &ctx, const receipt::OrderTicket &t);
