// The bill query: bills of a period with their lines, export, print and the receipt reprint.
#include "reports/uxf_CXZD.h"
#include "reports/reportforms.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "printing/receiptprinter.h"
#include "reports/billreports.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Builds a titled box holding one radio button for each caption and writes the buttons into out in
// caption order. The QButtonGroup makes them exclusive, and each button's id is its index.
// captions must not be empty, and names and out must have at least as many entries as captions.
QGroupBox *radioGroup(const QString &title, const QStringList &captions, const QStringList &names, QRadioButton **out,
                      QWidget *parent) {
    auto *box = new QGroupBox(title, parent);
    auto *h = new QHBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (int i = 0; i < captions.size(); ++i) {
        out[i] = new QRadioButton(captions[i], box);
        out[i]->setObjectName(names[i]);
        out[i]->setAccessibleName(captions[i]);
        group->addButton(out[i], i);
        h->addWidget(out[i]);
    }
    // The first button ("全部" in both uses here) starts checked, so chosen() finds a checked button
    // before the operator touches anything.
    out[0]->setChecked(true);
    return box;
}

// Returns the index of the checked button among exactly three, or 0 when none is checked. For
// example, with "未交班" checked, m_handover gives 2. Every caller passes one of the three-button
// arrays filled by radioGroup.
int chosen(QRadioButton *const *buttons) {
    for (int i = 0; i < 3; ++i)
        if (buttons[i]->isChecked())
            return i;
    return 0;
}
} // namespace

// Builds the filter: a search field with its text, a date range, five settle-state boxes and the
// invoice and handover choices. It also builds the bill grid and a second grid for the lines.
// Every state box and radio button reruns the query when clicked, and moving the bill cursor
// reloads the lines.
Tfrmxf_CXZD::Tfrmxf_CXZD(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("消费账单查询"),
                  {QStringLiteral("消 费 账 单 查 询") + QString(22, QLatin1Char(' '))},
                  QStringLiteral("hyzlcx_data.xls"), parent),
      m_lines(new DataGrid(this)) {
    setObjectName(QStringLiteral("Tfrmxf_CXZD"));
    setExportQuestion(0, QStringLiteral("确认要导出消费账单数据吗？"));
    gridTabs()->setTabText(0, QStringLiteral("消费记录"));
    // Keeps the tab bar visible even though there is only one tab, so "消费记录" stays on screen.
    gridTabs()->setTabBarAutoHide(false);
    // The frame's buttons under this window's names.
    const QList<std::pair<const char *, const char *>> names{
        {"btnQuery", "btnQry"}, {"btnExport", "fbtnExp"}, {"btnPrint", "fbtnPrint"}, {"btnExit", "fbtnExit"}};
    // Any frame button that cannot be found by its old name is skipped without notice.
    for (const auto &[from, to] : names)
        if (auto *b = findChild<QPushButton *>(QString::fromLatin1(from)))
            b->setObjectName(QString::fromLatin1(to));

    // runQuery sends the combo's index, not its text, as BillFilter::field. The item order is
    // therefore the one billSearchCaptions returns.
    m_field = forms::comboBox(QStringLiteral("cmbTJ"), this);
    m_field->addItems(billreports::billSearchCaptions());
    m_text = forms::lineEdit(QStringLiteral("tsedtKH"), this);
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("dp1"));
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("dp2"));
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("选择条件:"), m_field);
    g->addWidget(m_text, 0, 2);
    forms::addRow(g, 1, 0, QStringLiteral("开始时间:"), m_from);
    forms::addRow(g, 1, 1, QStringLiteral("结束时间:"), m_to);

    auto *stateBox = new QGroupBox(QStringLiteral("结账状态"), this);
    auto *stateRow = new QHBoxLayout(stateBox);
    const QStringList stateCaptions{QStringLiteral("尚未结账"), QStringLiteral("正常结账"), QStringLiteral("顾客挂账"),
                                    QStringLiteral("顾客退单"), QStringLiteral("顾客免单")};
    const QStringList stateNames{QStringLiteral("chkWJZ"), QStringLiteral("chkJZ"), QStringLiteral("chkGZ"),
                                 QStringLiteral("chkTD"), QStringLiteral("chkMD")};
    // The box index i is also the slot in BillFilter::states that runQuery fills, so the caption
    // order and the filter order are the same thing. Only user clicks rerun the query, because
    // clicked does not fire on setChecked from code.
    for (int i = 0; i < 5; ++i) {
        m_states[i] = forms::checkBox(stateCaptions[i], stateNames[i], stateBox);
        stateRow->addWidget(m_states[i]);
        connect(m_states[i], &QCheckBox::clicked, this, &QueryWindow::query);
    }
    g->addWidget(stateBox, 2, 0, 1, 4);
    g->addWidget(radioGroup(QStringLiteral("是否开具发票"),
                            {QStringLiteral("全部"), QStringLiteral("开具发票"), QStringLiteral("未开发票")},
                            {QStringLiteral("rdAll"), QStringLiteral("rdKFP"), QStringLiteral("rdWKFP")}, m_invoice,
                            this),
                 3, 0, 1, 2);
    g->addWidget(radioGroup(QStringLiteral("是否交班"),
                            {QStringLiteral("全部"), QStringLiteral("已交班"), QStringLiteral("未交班")},
                            {QStringLiteral("rdALL2"), QStringLiteral("rdJB"), QStringLiteral("rdWJB")}, m_handover,
                            this),
                 3, 2, 1, 2);
    // A click on any of the six radio buttons reruns the query with the new choice.
    for (QRadioButton *r : {m_invoice[0], m_invoice[1], m_invoice[2], m_handover[0], m_handover[1], m_handover[2]})
        connect(r, &QRadioButton::clicked, this, &QueryWindow::query);
    auto *reprintButton = forms::button(QStringLiteral("补打小票"), QStringLiteral("btnPDXP"), this);
    connect(reprintButton, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("补打小票"), [this] { reprint(); }); });
    g->addWidget(reprintButton, 1, 4);
    // Enter in the search text runs the query.
    runsQueryOnEnter(m_text);
    // Changing the field only moves to the text, ready to be typed over.
    connect(m_field, &QComboBox::activated, this, [this] {
        m_text->setFocus();
        m_text->selectAll();
    });

    // The lines of the bill under the cursor, below the bill list.
    auto *lineBox = new QGroupBox(QStringLiteral("账单明细"), this);
    auto *lineLayout = new QVBoxLayout(lineBox);
    m_lines->setObjectName(QStringLiteral("DBGridEh2"));
    lineLayout->addWidget(m_lines);
    // The bill list is what is searched through: it gets the larger share of the height.
    if (auto *v = qobject_cast<QVBoxLayout *>(layout())) {
        // Puts the lines box directly below the bill tabs and splits the spare height 3:2. For
        // example, 500 spare pixels give about 300 to the bills and 200 to the lines. This only
        // happens when the window's layout is a QVBoxLayout.
        v->insertWidget(v->indexOf(gridTabs()) + 1, lineBox, 2);
        v->setStretch(v->indexOf(gridTabs()), 3);
    }

    GridModel *bills = grid()->gridModel();
    bills->setColumns(billreports::billColumns());
    bills->setFooter(true);
    // Colours each bill by its JZBZ code: 0 red, 1 black, 2 blue, 3 dark green and 4 sky blue. Any
    // other code returns an invalid QColor, which GridModel then handles.
    bills->setRowColor([](const RowSet &rs, int r) {
        switch (rs.value(r, QStringLiteral("JZBZ")).toInt()) {
        case 0:
            return QColor(Qt::red);
        case 1:
            return QColor(Qt::black);
        case 2:
            return QColor(Qt::blue);
        case 3:
            return QColor(Qt::darkGreen);
        case 4:
            return QColor(0xA6, 0xCA, 0xF0); // sky blue
        default:
            return QColor();
        }
    });
    // Loads the lines of whichever bill becomes current. runQuery also calls loadLines itself, so
    // an empty result, where no row becomes current, still refreshes the lines.
    connect(grid(), &DataGrid::currentDataRowChanged, this,
            [this] { guard::run(m_ctx, QStringLiteral("查询"), [this] { loadLines(); }); });

    GridModel *lines = m_lines->gridModel();
    lines->setColumns({
        {QStringLiteral("消费项目名称"), QStringLiteral("XMMC")},
        {QStringLiteral("单 位"), QStringLiteral("Unit")},
        {QStringLiteral("单 价"), QStringLiteral("Price"), GridColumn::Money},
        {QStringLiteral("数 量"), QStringLiteral("Num"), GridColumn::Integer, true},
        {QStringLiteral("应收金额"), QStringLiteral("Cost"), GridColumn::Money, true},
        {QStringLiteral("折扣(%)"), QStringLiteral("Rebate"), GridColumn::Integer},
        {QStringLiteral("实际金额"), QStringLiteral("RealPay"), GridColumn::Money, true},
        {QStringLiteral("退单说明"), QStringLiteral("SM1")},
    });
    lines->setFooter(true);
    // In this order, so that a later rule wins: free, returned, not yet on the kitchen printer.
    lines->setRowColor([](const RowSet &rs, int r) {
        QColor c;
        if (rs.value(r, QStringLiteral("Rebate")).toInt() == 0)
            c = QColor(Qt::darkGreen);
        if (rs.value(r, QStringLiteral("ItemFlag")).toInt() == 1)
            c = QColor(Qt::blue);
        if (rs.value(r, QStringLiteral("PrintFlg")).toInt() == 0)
            c = QColor(Qt::red);
        return c;
    });
}

void Tfrmxf_CXZD::prepareFirstShow() {
    // Takes the date from the application clock. The window opens on today minus 30 days through
    // today, which is 31 calendar days counting both ends.
    const QDate today = m_ctx.clock->now().date();
    m_from->setDate(today.addDays(-30));
    m_to->setDate(today);
    reportforms::fillClientArea(this, m_ctx.clientArea);
}

// Copies every control into a BillFilter, including both dates and all five state boxes. It then
// rebuilds the bill model from billsQuery, puts the cursor on the first bill when there is one,
// and finally reloads the lines for that bill.
void Tfrmxf_CXZD::runQuery() {
    billreports::BillFilter f;
    f.field = m_field->currentIndex();
    f.text = m_text->text();
    f.from = m_from->date();
    f.to = m_to->date();
    for (int i = 0; i < 5; ++i)
        f.states[i] = m_states[i]->isChecked();
    f.invoice = chosen(m_invoice);
    f.handover = chosen(m_handover);
    grid()->gridModel()->setQuery(m_ctx.database(), billreports::billsQuery(f));
    if (grid()->gridModel()->dataRowCount() > 0)
        grid()->setCurrentDataRow(0);
    loadLines();
}

// Returns the KHConsumeSN of the current bill, or an empty string when no row is current (row <
// 0). loadLines and reprint both use this to choose which bill they work on.
QString Tfrmxf_CXZD::currentBill() const {
    const int row = grid()->currentDataRow();
    return row < 0 ? QString() : grid()->gridModel()->field(row, QStringLiteral("KHConsumeSN")).toString();
}

void Tfrmxf_CXZD::loadLines() {
    m_lines->gridModel()->setRows(billreports::billLines(m_ctx.database(), currentBill()));
}

// Runs its checks in order. With no bills it shows a message and stops. Next it asks for
// confirmation. After a confirmation, a bill without lines stops with no message. Otherwise it
// prints only when reprintLines returns some text.
void Tfrmxf_CXZD::reprint() {
    if (grid()->gridModel()->dataRowCount() == 0) {
        m_ctx.prompts->info(QStringLiteral("没有消费帐单。"));
        return;
    }
    if (!confirmThroughPrompts(m_ctx)(QStringLiteral("确认要补票消费小票吗?")))
        return;
    if (m_lines->gridModel()->dataRowCount() == 0)
        return;
    const QStringList text = billreports::reprintLines(m_ctx.database(), currentBill());
    if (!text.isEmpty())
        printReceipt(m_ctx, text, true);
}
