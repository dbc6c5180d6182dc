// "冲账处理": settled bills of a period, and reversing one entered in error.
#include "frontdesk/uxf_CZ.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/billlines.h"
#include "frontdesk/received.h"
#include "frontdesk/reversal.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds a read-only value label. The visible caption is a separate QLabel, so the caption is
// attached as the accessible description. The text can be selected with the mouse for copying.
QLabel *valueLabel(const char *name, const QString &caption, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAccessibleDescription(caption);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

// Builds the filters, the bills grid, the member box and the lines grid. Query, row change and
// reversal each run inside guard::run under their own caption.
Tfrmxf_CZ::Tfrmxf_CZ(AppContext &ctx, QWidget *parent) : WindowBase(ctx, parent) {
    setObjectName(QStringLiteral("Tfrmxf_CZ"));
    setWindowTitle(QStringLiteral("冲账处理"));
    setLoadCaption(QStringLiteral("加载账单"));

    auto *filters = new QGridLayout;
    m_card = forms::lineEdit(QStringLiteral("tsedtKH"), this);
    m_name = forms::lineEdit(QStringLiteral("tsedtXM"), this);
    m_operator = forms::lineEdit(QStringLiteral("edtgh"), this);
    m_bill = forms::lineEdit(QStringLiteral("edtdjh"), this);
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("dp1"));
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("dp2"));
    // Both date edits share the popup calendar and the yyyy-MM-dd display.
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    m_query = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQry"), this);
    forms::addRow(filters, 0, 0, QStringLiteral("会员卡号:"), m_card);
    forms::addRow(filters, 0, 1, QStringLiteral("会员姓名:"), m_name);
    forms::addRow(filters, 0, 2, QStringLiteral("操作员:"), m_operator);
    forms::addRow(filters, 1, 0, QStringLiteral("单据号:"), m_bill);
    forms::addRow(filters, 1, 1, QStringLiteral("开始时间:"), m_from);
    forms::addRow(filters, 1, 2, QStringLiteral("结束时间:"), m_to);
    filters->addWidget(m_query, 1, 6);

    auto *billsBox = new QGroupBox(QStringLiteral("账单信息"), this);
    m_bills = new DataGrid(billsBox);
    m_bills->setObjectName(QStringLiteral("dbgrdZD"));
    m_bills->setAccessibleName(QStringLiteral("账单信息"));
    // The discount column is computed rather than raw: each row's XFZL goes through
    // received::rateText with 100 and 0.
    GridColumn rate{QStringLiteral("折扣(%)"), QStringLiteral("XFZL")};
    rate.display = [](const RowSet &rs, int row) {
        return received::rateText(rs.value(row, QStringLiteral("XFZL")).toDouble(), 100, 0);
    };
    m_bills->gridModel()->setColumns({
        {QStringLiteral("账单号"), QStringLiteral("KHConsumeSN")},
        {QStringLiteral("实际金额"), QStringLiteral("SJJE"), GridColumn::Money},
        rate,
        {QStringLiteral("折后金额"), QStringLiteral("SJXFCJE"), GridColumn::Money},
        {QStringLiteral("结账时间"), QStringLiteral("JZSJ")},
        {QStringLiteral("现金支付"), QStringLiteral("RealCash"), GridColumn::Money},
        {QStringLiteral("会员卡支付"), QStringLiteral("HYKJE"), GridColumn::Money},
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("当前积分"), QStringLiteral("CurrJF"), GridColumn::Integer},
        {QStringLiteral("支票支付"), QStringLiteral("ZPJE"), GridColumn::Money},
        {QStringLiteral("代金券支付"), QStringLiteral("DJQJE"), GridColumn::Money},
        {QStringLiteral("信用卡支付"), QStringLiteral("XYKJE"), GridColumn::Money},
        {QStringLiteral("信用卡号"), QStringLiteral("XYKH")},
        {QStringLiteral("找零金额"), QStringLiteral("ZLJE"), GridColumn::Money},
        {QStringLiteral("操作员"), QStringLiteral("JZR_ID")},
    });
    (new QVBoxLayout(billsBox))->addWidget(m_bills);

    m_member = new QGroupBox(QStringLiteral("会员信息"), this);
    m_member->setObjectName(QStringLiteral("fgrpHYXX"));
    auto *mg = new QGridLayout(m_member);
    m_hykh = valueLabel("lblHYKH", QStringLiteral("会员卡号"), m_member);
    m_hyxm = valueLabel("lblHYXM", QStringLiteral("会员姓名"), m_member);
    m_points = valueLabel("lblKNJF", QStringLiteral("卡内积分"), m_member);
    m_balance = valueLabel("lblKNYE", QStringLiteral("卡内余额"), m_member);
    m_spent = valueLabel("lblLJXF", QStringLiteral("累计消费"), m_member);
    // m_kind is parented to the window, not to m_member, so it stays visible when select() hides
    // the member box for a bill with no member.
    m_kind = valueLabel("lblXFLX", QStringLiteral("消费类型"), this);
    int row = 0;
    // Each caption is paired with its value label and placed one per grid row in list order, the
    // caption right-aligned in column 0.
    for (auto [caption, label] : {std::pair{QStringLiteral("会员卡号:"), m_hykh},
                                  {QStringLiteral("会员姓名:"), m_hyxm},
                                  {QStringLiteral("卡内积分:"), m_points},
                                  {QStringLiteral("卡内余额:"), m_balance},
                                  {QStringLiteral("累计消费:"), m_spent}}) {
        mg->addWidget(new QLabel(caption, m_member), row, 0, Qt::AlignRight);
        mg->addWidget(label, row++, 1);
    }

    m_linesBox = new QGroupBox(QStringLiteral("账单明细"), this);
    m_lines = new DataGrid(m_linesBox);
    m_lines->setObjectName(QStringLiteral("dbgrdMX"));
    m_lines->setAccessibleName(QStringLiteral("账单明细"));
    GridModel *lines = m_lines->gridModel();
    // The lines grid takes its columns from billlines::settledColumns, with a footer row and
    // per-row colors from billlines::rowColor.
    lines->setColumns(billlines::settledColumns(QStringLiteral("实际金额")));
    lines->setFooter(true);
    lines->setRowColor(billlines::rowColor);
    (new QVBoxLayout(m_linesBox))->addWidget(m_lines);

    m_reverse = forms::button(QStringLiteral("冲账(&S)"), QStringLiteral("btnCZ"), this);
    m_cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("btnCancel"), this);

    auto *side = new QVBoxLayout;
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("消费类型:"), this));
    kindRow->addWidget(m_kind, 1);
    side->addLayout(kindRow);
    side->addWidget(m_member);
    side->addStretch();
    side->addLayout(forms::buttonRow({m_reverse, m_cancel}));
    auto *bottom = new QHBoxLayout;
    // The lines take three parts of the bottom width and the side panel one.
    bottom->addWidget(m_linesBox, 3);
    bottom->addLayout(side, 1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(filters);
    v->addWidget(billsBox, 3);
    v->addLayout(bottom, 2);
    // The size set here is the one the window returns to when un-maximized.
    resize(1080, 680);
    setWindowState(windowState() | Qt::WindowMaximized);

    forms::enterMovesFocus(this);
    connect(m_query, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("查询账单"), [this] { query(); }); });
    // Each change of the current bill reloads the member details and the bill's lines.
    connect(m_bills, &DataGrid::currentDataRowChanged, this,
            [this] { guard::run(m_ctx, QStringLiteral("账单明细"), [this] { select(); }); });
    connect(m_reverse, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("冲账"), [this] { reverse(); }); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The default period runs from 30 days before today to today, both read from the application
// clock. The first query then runs directly, not through guard::run.
void Tfrmxf_CZ::firstLoad() {
    const QDate today = m_ctx.clock->now().date();
    m_from->setDate(today.addDays(-30));
    m_to->setDate(today);
    query();
}

// Every filter is passed as typed, empty ones included. The first row is made current when there
// are rows. select() is called explicitly so that an empty result still clears the member panel
// and the lines.
void Tfrmxf_CZ::query() {
    reversal::Query q{m_card->text(), m_name->text(), m_operator->text(), m_bill->text(), m_from->date(), m_to->date()};
    m_bills->gridModel()->setRows(reversal::bills(m_ctx.database(), q));
    m_bills->fitColumns();
    if (m_bills->gridModel()->dataRowCount() > 0)
        m_bills->setCurrentDataRow(0);
    select();
}

// With no current row (-1), both the bill number and the card are empty. When no member is found,
// the kind reads 散客消费 and the member box is hidden, but the labels are still filled from m.
void Tfrmxf_CZ::select() {
    const int row = m_bills->currentDataRow();
    const GridModel *model = m_bills->gridModel();
    const QString bill = row < 0 ? QString() : model->field(row, QStringLiteral("KHConsumeSN")).toString();
    const reversal::Member m = reversal::member(
        m_ctx.database(), row < 0 ? QString() : model->field(row, QStringLiteral("CardID")).toString());
    m_member->setVisible(m.found);
    m_kind->setText(m.found ? QStringLiteral("会员消费") : QStringLiteral("散客消费"));
    m_hykh->setText(m.cardId);
    m_hyxm->setText(m.name);
    m_points->setText(QString::number(m.points));
    m_balance->setText(m.balance.toString());
    m_spent->setText(m.spent.toString());
    // The title carries the bill number, for example "账单明细 " followed by the KHConsumeSN of the
    // current row.
    m_linesBox->setTitle(bill.isEmpty() ? QStringLiteral("账单明细") : QStringLiteral("账单明细 ") + bill);
    m_lines->gridModel()->setRows(reversal::lines(m_ctx.database(), bill));
    m_lines->fitColumns();
}

// Without a current row, a message is shown and nothing is reversed. Otherwise the row's bill
// number goes to reversal::reverse together with a confirmation routed through the prompts, given
// Prompts::Button::No.
void Tfrmxf_CZ::reverse() {
    const int row = m_bills->currentDataRow();
    if (row < 0) {
        m_ctx.prompts->info(QStringLiteral("对不起,没有找到要冲账的单据!"));
        return;
    }
    const QString bill = m_bills->gridModel()->field(row, QStringLiteral("KHConsumeSN")).toString();
    const Outcome o = reversal::reverse(m_ctx, bill, confirmThroughPrompts(m_ctx, Prompts::Button::No));
    outcome::show(m_ctx, this, o);
    // The list is queried again after a success or after any outcome that carries a message. An
    // outcome that is neither ok nor has a message leaves the list as it is.
    if (o.ok || !o.message.isEmpty())
        query();
}

// The window runs modally on the stack, and its result is not used.
void ShowReversal(AppContext &ctx, QWidget *parent) {
    Tfrmxf_CZ window(ctx, parent);
    modal::exec(window);
}
