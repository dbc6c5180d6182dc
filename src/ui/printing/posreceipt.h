// The credit settlement receipt on the POS printer.
#pragma once

#include "frontdesk/credit.h"
#include "printing/posprinter.h"

#include <memory>

class AppContext;

// Where the POS bytes go, behind one seam so that tests can record them without a port.
namespace poshost {
struct Host {
    std::shared_ptr<pos::PortWriter> writer; // none: the port devices of config.ini
    pos::Sleeper sleeper;                    // none: really wait after each line
};
void setHost(Host host);
} // namespace poshost

// Prints one receipt: the printer's opening, the body, its closing. A failure is shown (the
// printer's own title and text) and stops the receipt; false then.
bool printCreditReceipt(AppContext &ctx, const QList<credit::PosLine> &body);
