// The attendant commission report: stored commissions by line, per attendant and per day.
#include "reports/uCX_fwytc.h"
#include "reports/reportforms.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "reports/commission.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

namespace {
// Second heading line shared by the three tabs: 11 spaces.
const QString kBlanks11(11, QLatin1Char(' '));

// Makes a named date edit with a calendar popup and yyyy-MM-dd display. It sets no date;
// prepareFirstShow does that.
QDateEdit *dateEdit(const QString &name, QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
} // namespace

// Builds one filter page in the stack and returns its grid layout through g, so the caller can add
// the tab's own fields. Date edits are named from the tab: tab 0 gets dp1 and dp2, tab 1 dp3 and
// dp4, tab 2 dp5 and dp6. The page is appended to the stack, so calls must come in tab order for
// the stack index to match the tab index. A tab's m_from and m_to exist only after its call.
QWidget *TfrmCX_fwytc::page(int tab, QGridLayout *&g) {
    auto *p = new QWidget(m_stack);
    g = new QGridLayout(p);
    g->setContentsMargins(0, 0, 0, 0);
    m_from[tab] = dateEdit(QStringLiteral("dp%1").arg(2 * tab + 1), p);
    m_to[tab] = dateEdit(QStringLiteral("dp%1").arg(2 * tab + 2), p);
    forms::addRow(g, 0, 0, QStringLiteral("开始时间:"), m_from[tab]);
    forms::addRow(g, 0, 1, QStringLiteral("结束时间:"), m_to[tab]);
    auto *run = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery%1").arg(tab + 1), p);
    connect(run, &QPushButton::clicked, this, [this, tab] { queryTab(tab); });
    // The button sits at column 6 and column 7 stretches, so the caller's fields go in the columns
    // before 6.
    g->addWidget(run, 0, 6);
    g->setColumnStretch(7, 1);
    m_stack->addWidget(p);
    return p;
}

TfrmCX_fwytc::TfrmCX_fwytc(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("服务员提成查询"), {QStringLiteral("服务员提成明细报表"), kBlanks11},
                  QStringLiteral("fwytcmxbb_data.xls"), parent),
      m_stack(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("TfrmCX_fwytc"));
    // The base's first grid becomes the Lines tab, and the two addGrid calls then add the per
    // attendant and per day grids. The code indexes grids, pages and arrays with Lines,
    // PerAttendant and PerDay, so those must follow this order.
    gridTabs()->setTabText(Lines, QStringLiteral("服务员提成明细报表"));
    addGrid(QStringLiteral("按服务员统计提成报表"), QStringLiteral("DBGridEh2"),
            {QStringLiteral("按服务员编号统计提成报表"), kBlanks11}, QStringLiteral("fwytctjbb_data.xls"));
    addGrid(QStringLiteral("按天统计提成报表"), QStringLiteral("DBGridEh3"),
            {QStringLiteral("按天统计服务员提成报表"), kBlanks11}, QStringLiteral("rqfwytctjbb_data.xls"));
    gridTabs()->setTabBarAutoHide(false);
    setExportQuestion(Lines, QStringLiteral("确认要导出服务员提成明细报表数据吗？"), true);
    setExportQuestion(PerAttendant, QStringLiteral("确认要导出按服务员统计提成报表数据吗？"), true);
    setExportQuestion(PerDay, QStringLiteral("确认要导出按天统计服务员提成报表数据吗？"), true);
    // Hides the base's shared query button when one named btnQuery exists; each page has its own
    // button.
    if (auto *shared = findChild<QPushButton *>(QStringLiteral("btnQuery")))
        shared->hide();
    m_stack->setObjectName(QStringLiteral("stkFilters"));

    // Lines: item, operator, bill and attendant, the states and the commission method.
    QGridLayout *g = nullptr;
    // page fills g, which the lines below use to lay out this tab's extra fields.
    QWidget *p = page(Lines, g);
    m_item = forms::lineEdit(QStringLiteral("fedtXFXM"), p);
    m_operator = forms::lineEdit(QStringLiteral("fedtczy"), p);
    m_bill = forms::lineEdit(QStringLiteral("fedtdjh"), p);
    m_attendant[Lines] = forms::lineEdit(QStringLiteral("fedtFWBH"), p);
    forms::addRow(g, 0, 2, QStringLiteral("消费项目:"), m_item);
    forms::addRow(g, 1, 0, QStringLiteral("员 工 号:"), m_operator);
    forms::addRow(g, 1, 1, QStringLiteral("单 据 号:"), m_bill);
    forms::addRow(g, 1, 2, QStringLiteral("服务员编号:"), m_attendant[Lines]);
    auto *stateBox = new QGroupBox(QStringLiteral("结账状态"), p);
    auto *stateRow = new QHBoxLayout(stateBox);
    const QStringList stateCaptions{QStringLiteral("尚未结账"), QStringLiteral("正常结账"), QStringLiteral("顾客挂账"),
                                    QStringLiteral("顾客退单"), QStringLiteral("顾客免单")};
    const QStringList stateNames{QStringLiteral("chkWJZ"), QStringLiteral("chkJZ"), QStringLiteral("chkGZ"),
                                 QStringLiteral("chkTD"), QStringLiteral("chkMD")};
    // Only 正常结账 (index 1) starts ticked. setChecked emits no clicked signal, so construction runs
    // no query, while later user clicks re-query the Lines tab.
    for (int i = 0; i < 5; ++i) {
        m_states[i] = forms::checkBox(stateCaptions[i], stateNames[i], stateBox);
        m_states[i]->setChecked(i == 1);
        stateRow->addWidget(m_states[i]);
        connect(m_states[i], &QCheckBox::clicked, this, [this] { queryTab(Lines); });
    }
    // The state box spans row 2, columns 0 to 3, and the method box takes columns 4 and 5.
    g->addWidget(stateBox, 2, 0, 1, 4);
    auto *methodBox = new QGroupBox(QStringLiteral("提成方式"), p);
    auto *methodRow = new QHBoxLayout(methodBox);
    // The button group is exclusive by default, so only one method is checked at a time; ids 0 to
    // 2 follow the captions.
    auto *methods = new QButtonGroup(methodBox);
    const QStringList methodCaptions{QStringLiteral("金额比"), QStringLiteral("数量"), QStringLiteral("全部")};
    const QStringList methodNames{QStringLiteral("rbJEB"), QStringLiteral("rbSL"), QStringLiteral("rbQB")};
    for (int i = 0; i < 3; ++i) {
        m_method[i] = new QRadioButton(methodCaptions[i], methodBox);
        m_method[i]->setObjectName(methodNames[i]);
        m_method[i]->setAccessibleName(methodCaptions[i]);
        methods->addButton(m_method[i], i);
        methodRow->addWidget(m_method[i]);
        connect(m_method[i], &QRadioButton::clicked, this, [this] { queryTab(Lines); });
    }
    // 全部 starts selected, which runTab maps to method 2.
    m_method[2]->setChecked(true);
    g->addWidget(methodBox, 2, 4, 1, 2);
    for (QLineEdit *e : {m_item, m_operator, m_bill, m_attendant[Lines]})
        connect(e, &QLineEdit::returnPressed, this, [this] { queryTab(Lines); });

    p = page(PerAttendant, g);
    m_attendant[PerAttendant] = forms::lineEdit(QStringLiteral("fedtJZCZY"), p);
    forms::addRow(g, 0, 2, QStringLiteral("服务员编号："), m_attendant[PerAttendant]);
    p = page(PerDay, g);
    m_attendant[PerDay] = forms::lineEdit(QStringLiteral("fedtFWYBH"), p);
    forms::addRow(g, 0, 2, QStringLiteral("服务员编号："), m_attendant[PerDay]);
    // Each of these two pages has only an attendant edit besides the dates, and Enter in it
    // queries that page's own tab.
    for (int tab : {PerAttendant, PerDay})
        connect(m_attendant[tab], &QLineEdit::returnPressed, this, [this, tab] { queryTab(tab); });

    filterLayout()->addWidget(m_stack, 0, 0);
    // Switching tabs switches the filter page, relying on the pages having been added in tab
    // order.
    connect(gridTabs(), &QTabWidget::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);

    GridModel *lines = grid(Lines)->gridModel();
    lines->setColumns(commission::lineColumns());
    lines->setFooter(true);
    // Free lines green, returned lines blue (blue wins).
    lines->setRowColor([](const RowSet &rs, int r) {
        if (rs.value(r, QStringLiteral("ItemFlag")).toInt() == 1)
            return QColor(Qt::blue);
        return rs.value(r, QStringLiteral("Rebate")).toInt() == 0 ? QColor(Qt::darkGreen) : QColor();
    });
    GridModel *perAttendant = grid(PerAttendant)->gridModel();
    perAttendant->setColumns({
        {QStringLiteral("服务员编号"), QStringLiteral("XFFWBH")},
        {QStringLiteral("服务员姓名"), QStringLiteral("fwy")},
        {QStringLiteral("消费金额"), QStringLiteral("je1"), GridColumn::Money, true},
        {QStringLiteral("提成金额"), QStringLiteral("tcje"), GridColumn::Money, true},
    });
    perAttendant->setFooter(true);
    GridModel *perDay = grid(PerDay)->gridModel();
    perDay->setColumns({
        {QStringLiteral("消费时间"), QStringLiteral("sj1")},
        {QStringLiteral("消费金额"), QStringLiteral("je1"), GridColumn::Money, true},
        {QStringLiteral("提成金额"), QStringLiteral("tcje"), GridColumn::Money, true},
    });
    perDay->setFooter(true);
}

void TfrmCX_fwytc::prepareFirstShow() {
    const QDate today = m_ctx.clock->now().date();
    // Every tab defaults to the last 30 days: if today is the 31st, each start is the 1st.
    for (int tab = 0; tab < 3; ++tab) {
        m_from[tab]->setDate(today.addDays(-30));
        m_to[tab]->setDate(today);
    }
    reportforms::fillClientArea(this, m_ctx.clientArea);
}

void TfrmCX_fwytc::queryTab(int tab) {
    // Per-tab buttons, check boxes, radio buttons and Enter keys go through guardedQuery; runQuery
    // calls runTab directly for all three tabs.
    guardedQuery([this, tab] { runTab(tab); });
}

void TfrmCX_fwytc::runQuery() {
    for (int tab = 0; tab < 3; ++tab)
        runTab(tab);
}

void TfrmCX_fwytc::runTab(int tab) {
    Database &db = m_ctx.database();
    // Each tab reads its own pair of date edits, indexed by tab.
    const QDate from = m_from[tab]->date();
    const QDate to = m_to[tab]->date();
    switch (tab) {
    case Lines: {
        commission::LineFilter f;
        f.from = from;
        f.to = to;
        f.item = m_item->text();
        f.operatorId = m_operator->text();
        f.bill = m_bill->text();
        f.attendant = m_attendant[Lines]->text();
        for (int i = 0; i < 5; ++i)
            f.states[i] = m_states[i]->isChecked();
        // The method is 0 for 金额比, 1 for 数量 and otherwise 2. Since 全部 is checked at start in an
        // exclusive group, 2 also covers any state where neither of the first two is checked.
        f.method = m_method[0]->isChecked() ? 0 : m_method[1]->isChecked() ? 1 : 2;
        // Lines hands the model a query to run, while the other two tabs fetch rows here and hand
        // them over with setRows.
        grid(Lines)->gridModel()->setQuery(db, commission::linesQuery(f));
        break;
    }
    case PerAttendant:
        grid(PerAttendant)->gridModel()->setRows(commission::perAttendant(db, from, to, m_attendant[tab]->text()));
        break;
    // Any tab other than Lines and PerAttendant is treated as PerDay.
    default:
        grid(PerDay)->gridModel()->setRows(commission::perDay(db, from, to, m_attendant[tab]->text()));
        break;
    }
}
