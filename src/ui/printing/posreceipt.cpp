/*
 * Prints a credit settlement receipt on the POS printer through a shared host whose writer and
 * sleeper setHost can replace. printCreditReceipt opens the receipt, sends each body line by its
 * kind, then closes it; the first failing step stops the rest, and its result is shown through the
 * prompts.
 */
#include "printing/posreceipt.h"

#include "app/appcontext.h"

#include <QThread>

namespace poshost {
namespace {
Host &current() {
    static Host h;
    return h;
}
} // namespace
void setHost(Host host) {
    current() = std::move(host);
}
} // namespace poshost

bool printCreditReceipt(AppContext &ctx, const QList<credit::PosLine> &body) {
    const poshost::Host &host = poshost::current();
    std::unique_ptr<pos::DevicePortWriter> device;
    pos::PortWriter *writer = host.writer.get();
    // With no host writer, a device writer is built from the config in appDir and kept alive by
    // device until return.
    if (!writer) {
        device = pos::DevicePortWriter::fromConfig(ctx.appDir);
        writer = device.get();
    }
    pos::Sleeper sleeper =
        host.sleeper ? host.sleeper : [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    pos::PosPrinter printer(printing::LoadPosSettings(ctx.appDir), *writer, sleeper);
    pos::Result r = printer.openCreditReceipt();
    for (const credit::PosLine &line : body) {
        if (!r)
            break;
        switch (line.kind) {
        case credit::PosLine::Free:
            printer.setFreeText(line.text);
            r = printer.btnOtherClick();
            break;
        case credit::PosLine::Item:
            printer.setItemText(line.text);
            r = printer.btnSPClick();
            break;
        case credit::PosLine::Rule:
            r = printer.btnLinesClick();
            break;
        }
    }
    if (r)
        r = printer.closeCreditReceipt();
    pos::show(*ctx.prompts, r);
    return r.ok;
}
