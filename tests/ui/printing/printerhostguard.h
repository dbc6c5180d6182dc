#pragma once

#include "printing/receiptprinter.h"

#include <QHash>
#include <QPrinter>

// Installs a printer host for the life of the guard: a fixed list of names, of which those in
// pdfs print to the PDF file given for them and the others are not installed.
class PrinterHostGuard {
public:
    PrinterHostGuard(QStringList names, QHash<QString, QString> pdfs = {}) {
        printerhost::setHost({[names] { return names; },
                              [pdfs](const QString &name) -> std::unique_ptr<QPrinter> {
                                  if (!pdfs.contains(name))
                                      return nullptr;
                                  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
                                  p->setOutputFormat(QPrinter::PdfFormat);
                                  p->setOutputFileName(pdfs.value(name));
                                  return p;
                              }});
    }
    ~PrinterHostGuard() { printerhost::setHost({}); }
    PrinterHostGuard(const PrinterHostGuard &) = delete;
    PrinterHostGuard &operator=(const PrinterHostGuard &) = delete;
};
