// Resident memory of the back-office report windows on a generated centre: each window is opened
// as the program opens it (its default filters, its first query run on show), the resident set
// read with the window open, then again after it has closed. Reads only.
#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/settings.h"
#include "common/querywindow.h"
#include "reports/uCX_JBXX.h"
#include "reports/uCX_RBB.h"
#include "reports/uCX_XF.h"
#include "reports/uCX_fwytc.h"
#include "reports/ucx_khxfczxx.h"
#include "reports/ucx_kyecx.h"
#include "reports/ucx_xsskxx.h"
#include "reports/uxf_CXZD.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <functional>
#include <memory>

namespace {
const char *kUsage = "usage: tarvel_benchwindows --home DIR [--only TEXT]\n";

// A report window to measure: its label, used for output and for the --only match, and a factory
// that builds it on the shared context.
struct Case {
    QString name;
    std::function<std::unique_ptr<QueryWindow>(AppContext &)> make;
};

// Builds W on the context and returns it as a QueryWindow, so each window type listed in cases
// must be a QueryWindow.
template <typename W> std::function<std::unique_ptr<QueryWindow>(AppContext &)> opens() {
    return [](AppContext &ctx) { return std::make_unique<W>(ctx); };
}
} // namespace

int main(int argc, char *argv[]) {
    // When no display platform is set, the offscreen one lets windows show and run their queries
    // without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString home = bench::homeOption(args, kUsage);
    if (home.isEmpty())
        return 2;
    const QString only = bench::option(args, QStringLiteral("--only"));
    QTextStream out(stdout);

    bench::SilentPrompts prompts;
    std::unique_ptr<Database> db = bench::openHome(home);
    // The clock is the data's newest bill time rather than today; it is read from the database
    // before ctx exists, because AppContext takes the clock.
    FixedClock clock(bench::dataNow(*db));
    AppContext ctx(home, clock, prompts);
    // The database was opened first only so dataNow could be read, and is now handed over to ctx.
    ctx.db = std::move(db);
    ctx.settings = settings::LoadSysSettings(ctx.database(), home);
    ctx.operatorId = QStringLiteral("admin");

    const QList<Case> cases = {
        {QStringLiteral("财务报表 (30 days of lines)"), opens<TfrmCX_XF>()},
        {QStringLiteral("营业员销售 (2 days, chart)"), opens<Tfrmcx_xsskxx>()},
        {QStringLiteral("服务员提成 (30 days)"), opens<TfrmCX_fwytc>()},
        {QStringLiteral("营业日报 (a day)"), opens<TfrmCX_RBB>()},
        {QStringLiteral("账单查询"), opens<Tfrmxf_CXZD>()},
        {QStringLiteral("会员消费查询"), opens<Tfrmcx_khxfczxx>()},
        {QStringLiteral("卡余额查询"), opens<Tfrmcx_kyecx>()},
        {QStringLiteral("交班查询"), opens<TfrmCX_JBXX>()},
    };
    out << "load average " << bench::loadAverage() << ", clock " << clock.now().toString(Qt::ISODate) << "\n";
    out << "resident after opening the database: " << bench::residentKiB() / 1024 << " MiB\n";
    // A negative field width left-aligns the label column; the other columns are right-aligned to
    // match the rows below.
    out << QStringLiteral("%1 %2 %3 %4 %5\n")
               .arg(QStringLiteral("window"), -34)
               .arg(QStringLiteral("open s"), 8)
               .arg(QStringLiteral("open MiB"), 9)
               .arg(QStringLiteral("closed MiB"), 11)
               .arg(QStringLiteral("peak MiB"), 9);
    for (const Case &c : cases) {
        // When only is non-empty, a case is skipped unless its name contains it.
        if (!only.isEmpty() && !c.name.contains(only))
            continue;
        QElapsedTimer t;
        t.start();
        auto w = c.make(ctx);
        w->show(); // the first query runs on show
        // Processing events lets the show and its first query finish before the time is taken.
        QCoreApplication::processEvents();
        const double openS = static_cast<double>(t.elapsed()) / 1000.0;
        const qint64 openKiB = bench::residentKiB();
        w->close();
        // The window is destroyed and pending events are processed before the resident set is read
        // as the closed figure.
        w.reset();
        QCoreApplication::processEvents();
        const qint64 closedKiB = bench::residentKiB();
        out << QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(c.name, -34)
                   .arg(bench::num(openS, 2, 8))
                   .arg(openKiB / 1024, 9)
                   .arg(closedKiB / 1024, 11)
                   .arg(bench::peakResidentKiB() / 1024, 9);
        out.flush();
    }
    return 0;
}
