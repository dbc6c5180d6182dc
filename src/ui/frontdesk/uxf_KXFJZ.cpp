// "消费结账": a hand card's bill, with every bill merged into it, settled in one of four ways.
#include "frontdesk/uxf_KXFJZ.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/billlines.h"
#include "frontdesk/uxf_KXFGZ.h"
#include "frontdesk/uxf_KXFLHJZ.h"
#include "frontdesk/uxf_KXFMD.h"
#include "frontdesk/uxf_KXFTD.h"
#include "printing/receiptprinter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
// A value label: its caption, trimmed, becomes the accessible description. The text can be
// selected with the mouse but not edited.
QLabel *shown(const QString &objectName, const QString &caption, const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setAccessibleDescription(caption.trimmed());
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
} // namespace

Tfrmxf_KXFJZ::Tfrmxf_KXFJZ(AppContext &ctx, const checkout::Group &group, QWidget *parent)
    : WindowBase(ctx, parent), m_group(group) {
    setObjectName(QStringLiteral("Tfrmxf_KXFJZ"));
    setWindowTitle(QStringLiteral("消费结账"));
    setLoadCaption(QStringLiteral("加载结账明细"));

    // The group: the main card first, then the cards merged into it.
    auto *head = new QGridLayout;
    // Places one caption-value pair. Pair `column` takes grid columns `column*2` and `column*2+1`,
    // so three pairs fill a row of six grid columns. The value label is returned so the amount can
    // be styled afterwards.
    const auto place = [&](int row, int column, const QString &caption, const char *name, const QString &text) {
        QLabel *value = shown(QString::fromLatin1(name), caption, text, this);
        head->addWidget(new QLabel(caption, this), row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
        head->addWidget(value, row, column * 2 + 1);
        return value;
    };
    place(0, 0, QStringLiteral("手 牌 号:"), "lblALLCZH", group.allCards());
    place(0, 1, QStringLiteral("账 单 号:"), "lblZDH", group.mainBill);
    QLabel *amount =
        place(0, 2, QStringLiteral("消费金额: "), "lblXFJE", QStringLiteral("￥") + group.consumption.toString());
    place(1, 0, QStringLiteral("主手牌号:"), "lblCZH", group.mainCard);
    place(1, 1, QStringLiteral("房 间 号:"), "lblFJH", group.room);
    place(1, 2, QStringLiteral("开单时间:"), "lblKDSJ", group.openedAt);
    QFont big = amount->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    amount->setFont(big);
    amount->setStyleSheet(QStringLiteral("color:#C00000"));
    // Columns 1, 3 and 5 are the value columns; only they take spare width.
    for (int c : {1, 3, 5})
        head->setColumnStretch(c, 1);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("消费明细"));
    // Each column is given a caption and the field it shows. 折扣(%) and 服务员 are set up differently
    // from the money and quantity columns.
    GridModel *lines = m_grid->gridModel();
    lines->setColumns({
        billlines::itemColumn(QStringLiteral("消费项目名称")),
        {QStringLiteral("单 位"), QStringLiteral("Unit")},
        {QStringLiteral("单 价"), QStringLiteral("Price"), GridColumn::Money, true},
        {QStringLiteral("数 量"), QStringLiteral("Num"), GridColumn::Integer, true},
        {QStringLiteral("应收金额"), QStringLiteral("Cost"), GridColumn::Money, true},
        {QStringLiteral("折扣(%)"), QStringLiteral("Rebate"), GridColumn::Integer},
        {QStringLiteral("实收金额"), QStringLiteral("RealPay"), GridColumn::Money, true},
        {QStringLiteral("服务员"), QStringLiteral("XFFWBH")},
        billlines::orderedColumn(),
        {QStringLiteral("退单说明"), QStringLiteral("SM1")},
    });
    lines->setFooter(true);
    // Rows are coloured by `billlines::rowColor`, the same rule the bill-line helpers supply.
    lines->setRowColor(billlines::rowColor);

    m_pay = forms::button(QStringLiteral("付款(&F3)"), QStringLiteral("fbtnOk"), this);
    m_credit = forms::button(QStringLiteral("顾客挂账"), QStringLiteral("tbnGKGZ"), this);
    m_free = forms::button(QStringLiteral("顾客免单"), QStringLiteral("btnGKMD"), this);
    m_cancelBill = forms::button(QStringLiteral("顾客退单"), QStringLiteral("btnGKTD"), this);
    m_close = forms::button(QStringLiteral("取消(&C)"), QStringLiteral("btnCancel"), this);
    for (QPushButton *b : {m_pay, m_credit, m_free, m_cancelBill, m_close})
        b->setMinimumHeight(32);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_credit, m_free, m_cancelBill})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_pay);
    buttons->addWidget(m_close);

    auto *v = new QVBoxLayout(this);
    v->addLayout(head);
    v->addWidget(m_grid, 1);
    v->addLayout(buttons);
    resize(980, 560);

    connect(m_pay, &QPushButton::clicked, this, &Tfrmxf_KXFJZ::pay);
    connect(m_credit, &QPushButton::clicked, this, &Tfrmxf_KXFJZ::credit);
    connect(m_free, &QPushButton::clicked, this, &Tfrmxf_KXFJZ::freeBill);
    connect(m_cancelBill, &QPushButton::clicked, this, &Tfrmxf_KXFJZ::cancelBill);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // F3 calls `click()` on the 付款 button, so it reaches `pay()` through the same clicked signal
    // as a mouse click.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, m_pay, &QPushButton::click);
}

// Lines are loaded once, when the window first loads under its caption. They only fill the grid;
// receipts reread them.
void Tfrmxf_KXFJZ::firstLoad() {
    m_lines = checkout::lines(m_ctx.database(), m_group);
    m_grid->gridModel()->setRows(m_lines);
    m_grid->fitColumns();
    m_pay->setFocus();
}

// Every settling action checks first that all lines have been placed. It is false when the guarded
// check does not complete or when `outcome::show` rejects the check's outcome.
bool Tfrmxf_KXFJZ::allPlaced() {
    Outcome placed;
    if (!guard::run(m_ctx, QStringLiteral("结账"), [&] { placed = checkout::checkPlaced(m_ctx.database(), m_group); }))
        return false;
    return outcome::show(m_ctx, this, placed);
}

// The payment dialog returns a Result. Only a paid result settles, and that result is passed on so
// its receipt choice can apply.
void Tfrmxf_KXFJZ::pay() {
    if (!allPlaced())
        return;
    const checkout::Result r = ShowPayment(m_ctx, m_group, this);
    if (r.paid)
        settled(QStringLiteral("结账成功!"), &r);
}

// Credit, free bill and cancel bill each settle only after the placed check passes and their
// dialog reports success with a non-zero result.
void Tfrmxf_KXFJZ::credit() {
    if (allPlaced() && ShowCreditDialog(m_ctx, m_group, this) != 0)
        settled(QStringLiteral("挂账成功!"));
}

void Tfrmxf_KXFJZ::freeBill() {
    if (allPlaced() && ShowFreeBillDialog(m_ctx, m_group, this) != 0)
        settled(QStringLiteral("免单成功!"));
}

void Tfrmxf_KXFJZ::cancelBill() {
    if (allPlaced() && ShowCancelBillDialog(m_ctx, m_group, this) != 0)
        settled(QStringLiteral("退单成功!"));
}

// A receipt is printed only for a payment that asked for one. `accept()` follows in every case, so
// `ShowCheckout` returns 1.
void Tfrmxf_KXFJZ::settled(const QString &message, const checkout::Result *payment) {
    // The settlement is committed: a receipt that fails is reported and changes nothing.
    if (payment && payment->printReceipt)
        printReceipts(*payment);
    m_ctx.prompts->info(message);
    accept();
}

// The lines are read again from the database rather than reusing `m_lines`. Copies come from
// `settings.consumeCopies`, so a count of 0 prints nothing.
void Tfrmxf_KXFJZ::printReceipts(const checkout::Result &payment) {
    guard::run(m_ctx, QStringLiteral("打印结账单"), [&] {
        const QStringList text = checkout::receiptLines(m_group, checkout::lines(m_ctx.database(), m_group), payment);
        for (int copy = 0; copy < m_ctx.settings.consumeCopies; ++copy)
            if (printReceipt(m_ctx, text, true) < 0)
                return; // the printing side said why; once is enough
    });
}

// Returns 0 when opening the group fails or is refused; a refusal is shown over `parent`. It
// returns 1 only when the window settled and accepted.
int ShowCheckout(AppContext &ctx, const QString &handCard, QWidget *parent) {
    checkout::Opened opened;
    if (!guard::run(ctx, QStringLiteral("结账"), [&] { opened = checkout::open(ctx.database(), handCard); }))
        return 0;
    if (!outcome::show(ctx, parent, opened.outcome))
        return 0;
    Tfrmxf_KXFJZ window(ctx, opened.group, parent);
    return modal::exec(window) == QDialog::Accepted ? 1 : 0;
}
