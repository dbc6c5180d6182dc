// The query window pattern: filters over one or more result grids, with export and print.
#include "common/querywindow.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/dbbackend.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/gridprinter.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "reports/daysummary.h"
#include "reports/xlsxexport.h"

#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Builds the filter group, a tab widget holding the first grid, and the button row. The query
// button calls query() directly because query() applies the guard itself, while export and print
// are wrapped in guard::run here.
QueryWindow::QueryWindow(AppContext &ctx, const QString &caption, const QStringList &titleLines,
                         const QString &exportName, QWidget *parent)
    : WindowBase(ctx, parent), m_filters(new QGroupBox(QStringLiteral("查询条件"), this)),
      m_filterLayout(new QGridLayout), m_tabs(new QTabWidget(this)) {
    setWindowTitle(caption);
    setLoadCaption(QStringLiteral("查询"));
    m_filters->setObjectName(QStringLiteral("grpCXTJ"));
    m_filterLayout->setHorizontalSpacing(8);
    m_filterLayout->setVerticalSpacing(6);
    auto *queryButton = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    auto *exp = forms::button(QStringLiteral("导出(&E)"), QStringLiteral("btnExport"), this);
    auto *prn = forms::button(QStringLiteral("打印(&P)"), QStringLiteral("btnPrint"), this);
    auto *quit = forms::button(QStringLiteral("退出(&C)"), QStringLiteral("btnExit"), this);
    connect(queryButton, &QPushButton::clicked, this, &QueryWindow::query);
    connect(exp, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("导出"), [this] { exportData(); }); });
    connect(prn, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("打印"), [this] { print(); }); });
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    auto *filterRow = new QHBoxLayout(m_filters);
    filterRow->addLayout(m_filterLayout);
    filterRow->addStretch();
    filterRow->addWidget(queryButton, 0, Qt::AlignBottom);

    // One grid shows without a tab bar; a second grid brings the tabs.
    m_tabs->setObjectName(QStringLiteral("tabGrids"));
    // The tab bar hides itself while there is a single tab, so a window with one grid shows no
    // tabs until addGrid adds a second.
    m_tabs->setTabBarAutoHide(true);
    m_tabs->setDocumentMode(true);
    addGrid(caption, QStringLiteral("DBGridEh1"), titleLines, exportName);

    // Shown only while a query runs, left of the buttons.
    m_busy = new QLabel(QStringLiteral("正在查询，请稍候..."), this);
    m_busy->setObjectName(QStringLiteral("lblBusy"));
    m_busy->hide();
    auto *buttons = forms::buttonRow({exp, prn, quit});
    buttons->insertWidget(0, m_busy);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->addWidget(m_filters);
    v->addWidget(m_tabs, 1);
    v->addLayout(buttons);
    resize(820, 520);
}

QueryWindow::~QueryWindow() {
    // The grids' rows go first, then what the engine and the heap kept of them.
    QueryWindow::clearResults();
    // The backend is reached only while the context holds a database.
    if (m_ctx.db)
        m_ctx.database().backend().releaseMemory();
}

DataGrid *QueryWindow::addGrid(const QString &tabCaption, const QString &objectName, const QStringList &titleLines,
                               const QString &exportName) {
    auto *grid = new DataGrid(m_tabs);
    grid->setObjectName(objectName);
    m_tabs->addTab(grid, tabCaption);
    m_pages.push_back({grid, titleLines, exportName});
    return grid;
}

const QueryWindow::Page &QueryWindow::current() const {
    // currentIndex is -1 when the tab widget has no tabs. Any index outside m_pages falls back to
    // the first page.
    const int i = m_tabs->currentIndex();
    return m_pages[i >= 0 && i < m_pages.size() ? i : 0];
}

void QueryWindow::setExportQuestion(int index, const QString &question, bool quietWhenEmpty) {
    // index is not range-checked, so it must name a grid already added.
    m_pages[index].question = question;
    m_pages[index].quietWhenEmpty = quietWhenEmpty;
}

DataGrid *QueryWindow::grid() const {
    return current().grid;
}

QStringList QueryWindow::titleLines() const {
    return current().titles;
}

QString QueryWindow::exportPath() const {
    // The file name is xlsx::workbookName of the page's export name, placed in the application
    // folder.
    return QDir(m_ctx.appDir).filePath(xlsx::workbookName(current().exportName));
}

namespace {
// A query over a year of bills takes seconds and keeps the event loop busy: the wait cursor and
// the status text say so until the query returns or fails.
class BusyWhileQuerying {
public:
    // Built before the query and destroyed after it, so the cursor is restored and the label
    // hidden even when the query throws.
    explicit BusyWhileQuerying(QLabel *status) : m_status(status) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_status->show();
        // isVisible is false while the window itself is not shown; only a visible label is
        // repainted.
        if (m_status->isVisible())
            m_status->repaint(); // painted now: no events are handled until the query is done
    }
    ~BusyWhileQuerying() {
        m_status->hide();
        QGuiApplication::restoreOverrideCursor();
    }
    BusyWhileQuerying(const BusyWhileQuerying &) = delete;
    BusyWhileQuerying &operator=(const BusyWhileQuerying &) = delete;

private:
    QLabel *m_status;
};
} // namespace

void QueryWindow::runShowingBusy(const std::function<void()> &fn) {
    BusyWhileQuerying busy(m_busy);
    fn();
}

void QueryWindow::guardedQuery(const std::function<void()> &fn) {
    // When guard::run reports failure, clearResults runs, including a derived window's override.
    if (!guard::run(m_ctx, QStringLiteral("查询"), [this, &fn] { runShowingBusy(fn); }))
        clearResults();
}

void QueryWindow::clearResults() {
    for (const Page &p : m_pages)
        p.grid->gridModel()->setRows({});
}

bool QueryWindow::summariseDays(const QDate &from, const QDate &to) {
    // The progress dialog is made only on the first callback, with the total that callback
    // reports, so no callback means no dialog. Each step's answer, false once cancel is clicked,
    // is handed back to the refresh.
    std::unique_ptr<ProgressReport> progress;
    const bool done = daysummary::refresh(m_ctx.database(), from, to, [&](int days, int total) {
        if (!progress)
            progress = m_ctx.prompts->progress(QStringLiteral("正在汇总每日营业数据，请稍候..."), total);
        return progress->step(days);
    });
    progress.reset(); // the dialog closes with the work, before anything else is said
    if (!done) {
        clearResults();
        m_ctx.prompts->info(QStringLiteral("查询已取消。"));
    }
    return done;
}

void QueryWindow::query() {
    guardedQuery([this] { runQuery(); });
}

void QueryWindow::exportData() {
    // Order: empty check, confirmation, write, then opening the file with the system. A step that
    // fails or is declined ends the export without the later ones.
    const DataGrid &g = *grid();
    if (g.gridModel()->dataRowCount() == 0) {
        if (!current().quietWhenEmpty)
            m_ctx.prompts->info(QStringLiteral("没有可导出项!"));
        return;
    }
    // Asks the page's question through prompts with Yes as the default; No ends the export.
    if (!confirmThroughPrompts(m_ctx)(current().question))
        return;
    const QString path = exportPath();
    // A failed save returns with nothing further said here.
    if (!gridexport::save(m_ctx, g, path))
        return;
    // Without a program for workbooks the file is still there: say where.
    if (!m_ctx.prompts->openWithSystem(path))
        m_ctx.prompts->info(QStringLiteral("数据已导出到文件:\n") + QDir::toNativeSeparators(path));
}

void QueryWindow::print() {
    // The rows are read from the query again as the pages are built: the grid keeps only what
    // was scrolled to.
    gridprint::print(m_ctx, this, *grid(), titleLines(), 13);
}

void QueryWindow::firstLoad() {
    // Dates are set only when addDateRange made the pickers: with daysBack 7 the range runs from
    // today minus 7 days to today.
    if (m_from) {
        const QDate today = m_ctx.clock->now().date();
        m_from->setDate(today.addDays(-m_daysBack));
        m_to->setDate(today);
    }
    // prepareFirstShow runs after the default dates are set and before the query, so a derived
    // window can adjust either.
    prepareFirstShow();
    runShowingBusy([this] { runQuery(); });
}

void QueryWindow::runsQueryOnEnter(QLineEdit *edit) {
    connect(edit, &QLineEdit::returnPressed, this, &QueryWindow::query);
}

void QueryWindow::cardEditRunsQuery(QLineEdit *edit) {
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
        query();
        edit->selectAll();
        edit->setFocus();
    });
}

void QueryWindow::addDateRange(int row, int column, int daysBack) {
    // The offset is kept for firstLoad, which applies it to the clock's current date.
    m_daysBack = daysBack;
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("dp1"));
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("dp2"));
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    forms::addRow(m_filterLayout, row, column, QStringLiteral("开始日期:"), m_from);
    forms::addRow(m_filterLayout, row, column + 1, QStringLiteral("结束日期:"), m_to);
}

// Without a date range both getters return a null QDate.
QDate QueryWindow::fromDate() const {
    return m_from ? m_from->date() : QDate();
}

QDate QueryWindow::toDate() const {
    return m_to ? m_to->date() : QDate();
}
