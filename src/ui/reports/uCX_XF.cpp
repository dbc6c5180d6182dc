// SPDX-License-Identifier: GPL-3.0-or-later
// The financial report window: bill lines of a period, and the takings per settlement day.
#include "reports/uCX_XF.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/gridprinter.h"
#include "common/outcomeview.h"
#include "reports/financequeries.h"
#include "reports/reportforms.h"
#include "reports/xlsxexport.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

TfrmCX_XF::TfrmCX_XF(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("财务报表"), {QStringLiteral("财 务 明 细 报 表"), QString(11, QLatin1Char(' '))},
                  QStringLiteral("cwmxbb_data.xls"), parent) {
    setObjectName(QStringLiteral("TfrmCX_XF"));
    // Each tab has its own filters and query button; the frame's shared one is not used.
    if (auto *shared = findChild<QPushButton *>(QStringLiteral("btnQuery")))
        shared->hide();

    // The two filter panels share one cell of the filter layout, and only one is visible at a
    // time: tabChanged shows the detail panel on tab 0 and the statistics panel on tab 1.
    m_detailFilters = new QWidget(filterGroup());
    auto *dg = new QGridLayout(m_detailFilters);
    dg->setContentsMargins(0, 0, 0, 0);
    m_dp1 = reportforms::dateEdit(QStringLiteral("dp1"), m_detailFilters);
    m_dp2 = reportforms::dateEdit(QStringLiteral("dp2"), m_detailFilters);
    m_item = forms::lineEdit(QStringLiteral("fedtXFXM"), m_detailFilters);
    m_staff = forms::lineEdit(QStringLiteral("fedtczy"), m_detailFilters);
    m_bill = forms::lineEdit(QStringLiteral("fedtdjh"), m_detailFilters);
    forms::addRow(dg, 0, 0, QStringLiteral("开始时间:"), m_dp1);
    forms::addRow(dg, 0, 1, QStringLiteral("结束时间:"), m_dp2);
    forms::addRow(dg, 0, 2, QStringLiteral("消费项目:"), m_item);
    forms::addRow(dg, 1, 0, QStringLiteral("员 工 号:"), m_staff);
    forms::addRow(dg, 1, 1, QStringLiteral("单 据 号:"), m_bill);
    auto *stateBox = new QGroupBox(QStringLiteral("结账状态"), m_detailFilters);
    auto *sl = new QHBoxLayout(stateBox);
    // Object names of the five state boxes, in the same order as the settleText indexes used for
    // their captions and as the states array of the detail filter.
    const char *const names[5] = {"chkWJZ", "chkJZ", "chkGZ", "chkTD", "chkMD"};
    for (int s = 0; s < 5; ++s) {
        m_states[s] = forms::checkBox(financequeries::settleText(s), QString::fromLatin1(names[s]), stateBox);
        // Only state 1 starts ticked. setChecked does not emit clicked, so this runs no query
        // during construction.
        m_states[s]->setChecked(s == 1);
        sl->addWidget(m_states[s]);
        // clicked, unlike toggled, fires only on a user click or click(), so every tick or untick
        // by the user re-runs the detail query.
        connect(m_states[s], &QCheckBox::clicked, this, &TfrmCX_XF::queryDetail);
    }
    dg->addWidget(stateBox, 2, 0, 1, 6);
    auto *detailButton = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnStatis"), m_detailFilters);
    dg->addWidget(detailButton, 2, 6);
    connect(detailButton, &QPushButton::clicked, this, &TfrmCX_XF::queryDetail);
    // Enter in the item, staff or bill edit re-runs the detail query; the date edits have no such
    // hook.
    for (QLineEdit *e : {m_item, m_staff, m_bill})
        connect(e, &QLineEdit::returnPressed, this, &TfrmCX_XF::queryDetail);

    m_statFilters = new QWidget(filterGroup());
    auto *sg = new QGridLayout(m_statFilters);
    sg->setContentsMargins(0, 0, 0, 0);
    m_dp3 = reportforms::dateEdit(QStringLiteral("dp3"), m_statFilters);
    m_dp4 = reportforms::dateEdit(QStringLiteral("dp4"), m_statFilters);
    m_settler = forms::lineEdit(QStringLiteral("fedtJZCZY"), m_statFilters);
    forms::addRow(sg, 0, 0, QStringLiteral("开始时间:"), m_dp3);
    forms::addRow(sg, 0, 1, QStringLiteral("结束时间:"), m_dp4);
    forms::addRow(sg, 0, 2, QStringLiteral("结账操作员："), m_settler);
    auto *statButton = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("BitBtn1"), m_statFilters);
    sg->addWidget(statButton, 0, 6);
    connect(statButton, &QPushButton::clicked, this, &TfrmCX_XF::queryStatistics);
    connect(m_settler, &QLineEdit::returnPressed, this, &TfrmCX_XF::queryStatistics);
    filterLayout()->addWidget(m_detailFilters, 0, 0);
    // The statistics panel starts hidden, so the detail tab, shown first, sees only its own
    // filters.
    filterLayout()->addWidget(m_statFilters, 0, 0);
    m_statFilters->hide();

    gridTabs()->setTabText(0, QStringLiteral("财务明细报表"));
    GridModel *lines = grid(0)->gridModel();
    lines->setColumns(financequeries::detailColumns());
    lines->setFooter(true);
    // ItemFlag 1 is tested first, so a row that also has Rebate 0 is blue, not green. All other
    // rows get an invalid QColor.
    lines->setRowColor([](const RowSet &rs, int r) {
        if (rs.value(r, QStringLiteral("ItemFlag")).toInt() == 1)
            return QColor(Qt::blue);
        if (rs.value(r, QStringLiteral("Rebate")).toInt() == 0)
            return QColor(0, 128, 0);
        return QColor();
    });

    // Added second, so it is tab and grid index 1, which is the index tabChanged and exportData
    // test for.
    DataGrid *stats = addGrid(QStringLiteral("财务统计报表"), QStringLiteral("DBGridEh2"),
                              {QStringLiteral("财 务 统 计 报 表"), QString(11, QLatin1Char(' '))},
                              QStringLiteral("cwtjbb_data.xls"));
    stats->gridModel()->setColumns({
        {QStringLiteral("结账时间"), QStringLiteral("sj1")},
        {QStringLiteral("现金金额"), QStringLiteral("xj1"), GridColumn::Money, true},
        {QStringLiteral("会员卡金额"), QStringLiteral("hyk1"), GridColumn::Money, true},
        {QStringLiteral("代金券金额"), QStringLiteral("djq1"), GridColumn::Money, true},
        {QStringLiteral("支票金额"), QStringLiteral("zp1"), GridColumn::Money, true},
        {QStringLiteral("信用卡金额"), QStringLiteral("xyk1"), GridColumn::Money, true},
        {QStringLiteral("结账总金额"), QStringLiteral("je1"), GridColumn::Money, true},
    });
    stats->gridModel()->setFooter(true);
    connect(gridTabs(), &QTabWidget::currentChanged, this, &TfrmCX_XF::tabChanged);
}

void TfrmCX_XF::prepareFirstShow() {
    reportforms::fillClientArea(this, m_ctx.clientArea);
    const QDate today = m_ctx.clock->now().date();
    // Both tabs default to the last 30 days: if today is the 31st, the start is the 1st and the
    // end the 31st.
    for (QDateEdit *d : {m_dp1, m_dp3})
        d->setDate(today.addDays(-30));
    for (QDateEdit *d : {m_dp2, m_dp4})
        d->setDate(today);
}

// Any index other than 0 or 1 would hide both panels.
void TfrmCX_XF::tabChanged(int index) {
    m_detailFilters->setVisible(index == 0);
    m_statFilters->setVisible(index == 1);
}

// Runs both tabs without guardedQuery. The buttons, check boxes and Enter keys go through
// queryDetail and queryStatistics, which each wrap one tab in guardedQuery.
void TfrmCX_XF::runQuery() {
    runDetail();
    runStatistics();
}

void TfrmCX_XF::queryDetail() {
    guardedQuery([this] { runDetail(); });
}

void TfrmCX_XF::queryStatistics() {
    guardedQuery([this] { runStatistics(); });
}

void TfrmCX_XF::runDetail() {
    financequeries::DetailFilter f;
    f.from = m_dp1->date();
    f.to = m_dp2->date();
    f.item = m_item->text();
    f.staff = m_staff->text();
    f.billNo = m_bill->text();
    for (int s = 0; s < 5; ++s)
        f.states[s] = m_states[s]->isChecked();
    ReportQuery q = financequeries::detailQuery(f);
    // When detailQuery marks the query as a summary, summariseDays is consulted for the range, and
    // a false answer leaves the grid with its previous rows.
    if (q.summary && !summariseDays(f.from, f.to))
        return;
    grid(0)->gridModel()->setQuery(m_ctx.database(), std::move(q));
}

void TfrmCX_XF::runStatistics() {
    grid(1)->gridModel()->setRows(
        financequeries::takings(m_ctx.database(), m_dp3->date(), m_dp4->date(), m_settler->text()));
}

void TfrmCX_XF::exportData() {
    const DataGrid &g = *grid();
    // An empty grid exports nothing and shows no message.
    if (g.gridModel()->dataRowCount() == 0)
        return;
    // The question is chosen by the current tab: index 1 is the statistics tab, and any other
    // index means the detail tab.
    const bool stats = gridTabs()->currentIndex() == 1;
    if (!confirmThroughPrompts(m_ctx)(stats ? QStringLiteral("确认要导出财务统计报表数据吗？")
                                            : QStringLiteral("确认要导出财务明细报表数据吗？")))
        return;
    const QString path = exportPath();
    // If saving fails, the method returns without showing a message of its own.
    if (!gridexport::save(m_ctx, g, path))
        return;
    // When the file cannot be opened with the system handler, its path is shown instead with
    // native separators, so on Windows forward slashes appear as backslashes.
    if (!m_ctx.prompts->openWithSystem(path))
        m_ctx.prompts->info(QStringLiteral("数据已导出到文件:\n") + QDir::toNativeSeparators(path));
}
