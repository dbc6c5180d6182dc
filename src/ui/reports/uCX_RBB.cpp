// The daily takings report: one day's item lines, categories and settlement states.
#include "reports/uCX_RBB.h"
#include "reports/reportforms.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "reports/billreports.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

namespace {
// Second heading line shared by the three tabs: 11 spaces.
const QString kBlanks11(11, QLatin1Char(' '));
}

TfrmCX_RBB::TfrmCX_RBB(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("日营业额统计报表"), {QStringLiteral("项 目 明 细 日 统 计 表"), kBlanks11},
                  QStringLiteral("xmmxrtj_data.xls"), parent),
      m_stack(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("TfrmCX_RBB"));
    // The base's first grid becomes the Lines tab, and the two addGrid calls add Categories and
    // States in that order. That order is what makes the Tab enum values line up with grid and tab
    // indexes.
    gridTabs()->setTabText(Lines, QStringLiteral("项目明细日统计报表"));
    addGrid(QStringLiteral("项目分类日统计报表"), QStringLiteral("DBGridEh2"),
            {QStringLiteral("项 目 分 类 日 统 计 表"), kBlanks11}, QStringLiteral("xmflrtj_data.xls"));
    addGrid(QStringLiteral("结账状态日统计报表"), QStringLiteral("DBGridEh3"),
            {QStringLiteral("结 账 状 态 日 统 计 表"), kBlanks11}, QStringLiteral("jzbz_data.xls"));
    gridTabs()->setTabBarAutoHide(false);
    setExportQuestion(Lines, QStringLiteral("确认要导出项目明细日统计数据吗？"), true);
    setExportQuestion(Categories, QStringLiteral("确认要导出项目分类日统计存数据吗？"), true);
    setExportQuestion(States, QStringLiteral("确认要导出结账状态日统计数据吗？"), true);

    // Each tab has its own day and "查询(&Q)"; the filters shown follow the tab.
    if (auto *shared = findChild<QPushButton *>(QStringLiteral("btnQuery")))
        shared->hide();
    // The shared query button is hidden above when the base created one named btnQuery; each stack
    // page below supplies its own button.
    m_stack->setObjectName(QStringLiteral("stkFilters"));
    for (int tab = 0; tab < 3; ++tab) {
        auto *page = new QWidget(m_stack);
        auto *g = new QGridLayout(page);
        g->setContentsMargins(0, 0, 0, 0);
        m_day[tab] = new QDateEdit(page);
        m_day[tab]->setObjectName(QStringLiteral("dp%1").arg(tab + 1));
        m_day[tab]->setCalendarPopup(true);
        m_day[tab]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        forms::addRow(g, 0, 0, QStringLiteral("统计日期:"), m_day[tab]);
        // Grid columns 0 and 1 hold the date row, so further widgets start at column 2. On the
        // Lines and Categories pages the check box takes column 2, the button 3 and the stretch 4;
        // on the States page the button takes 2 and the stretch 3.
        int column = 2;
        if (tab < 2) {
            m_withOpen[tab] = forms::checkBox(QStringLiteral("包括未结账"),
                                              tab == 0 ? QStringLiteral("chkWJZ") : QStringLiteral("chkWJZ2"), page);
            g->addWidget(m_withOpen[tab], 0, column++);
            // toggled fires on every change of the check box, so ticking or unticking it
            // re-queries just this tab.
            connect(m_withOpen[tab], &QCheckBox::toggled, this, [this, tab] { queryTab(tab); });
        }
        auto *run = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery%1").arg(tab + 1), page);
        connect(run, &QPushButton::clicked, this, [this, tab] { queryTab(tab); });
        g->addWidget(run, 0, column++);
        g->setColumnStretch(column, 1);
        // Pages are added in tab order, so the stack index equals the tab index passed by
        // currentChanged below.
        m_stack->addWidget(page);
    }
    filterLayout()->addWidget(m_stack, 0, 0);
    connect(gridTabs(), &QTabWidget::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);

    GridModel *lines = grid(Lines)->gridModel();
    lines->setColumns(billreports::dailyLineColumns());
    lines->setFooter(true);
    // A free line (rebate 0) is drawn in green.
    lines->setRowColor([](const RowSet &rs, int r) {
        return rs.value(r, QStringLiteral("Rebate")).toInt() == 0 ? QColor(Qt::darkGreen) : QColor();
    });
    GridModel *categories = grid(Categories)->gridModel();
    categories->setColumns({
        {QStringLiteral("日期"), QStringLiteral("RQ")},
        {QStringLiteral("分类号"), QStringLiteral("FLH")},
        {QStringLiteral("分类名"), QStringLiteral("FLM")},
        {QStringLiteral("销售数量"), QStringLiteral("num1"), GridColumn::Integer, true},
        {QStringLiteral("总金额"), QStringLiteral("cost1"), GridColumn::Money, true},
    });
    categories->setFooter(true);
    GridModel *states = grid(States)->gridModel();
    states->setColumns({
        {QStringLiteral("日期"), QStringLiteral("RQ")},
        {QStringLiteral("结账状态"), QStringLiteral("JZBZMC")},
        {QStringLiteral("金额"), QStringLiteral("cost1"), GridColumn::Money, true},
    });
    states->setFooter(true);
}

void TfrmCX_RBB::prepareFirstShow() {
    const QDate today = m_ctx.clock->now().date();
    // All three tabs start on today's date, taken from the context clock.
    for (QDateEdit *d : m_day)
        d->setDate(today);
    reportforms::fillClientArea(this, m_ctx.clientArea);
}

void TfrmCX_RBB::queryTab(int tab) {
    // A tab's own controls go through guardedQuery, while runQuery calls runTab for all three
    // directly.
    guardedQuery([this, tab] { runTab(tab); });
}

void TfrmCX_RBB::runQuery() {
    for (int tab = 0; tab < 3; ++tab)
        runTab(tab);
}

void TfrmCX_RBB::runTab(int tab) {
    Database &db = m_ctx.database();
    const QDate day = m_day[tab]->date();
    switch (tab) {
    case Lines:
        // Lines hands the model a query built from the day and the first check box. Categories
        // fetches rows using the second check box. States has no check box and uses the day alone.
        grid(Lines)->gridModel()->setQuery(db, billreports::dailyLinesQuery(day, m_withOpen[0]->isChecked()));
        break;
    case Categories:
        grid(Categories)->gridModel()->setRows(billreports::dailyCategories(db, day, m_withOpen[1]->isChecked()));
        break;
    // Any tab other than Lines and Categories falls through to States.
    default:
        grid(States)->gridModel()->setRows(billreports::dailyStates(db, day));
        break;
    }
}
