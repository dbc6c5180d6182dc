// "挂账管理": the credit accounts, the lines behind one, and paying an unpaid one.
#include "frontdesk/uxf_GZFK.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/billlines.h"
#include "frontdesk/received.h"
#include "frontdesk/uxf_KXFLHJZ.h"
#include "printing/posreceipt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A read-only value label for the 账单信息 panel. The caption goes only into the accessible
// description, because the visible caption is a separate label that the loop at 176 places beside
// it. The text is selectable so a bill number can be copied.
QLabel *valueLabel(const char *name, const QString &caption, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAccessibleDescription(caption);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Builds a column that still keys on field but shows fn's text for the raw value. This lets a
// stored code such as 0 or 1 show as words. field and fn are captured by value because the
// column's display function outlives this call.
GridColumn textOf(const QString &title, const QString &field, std::function<QString(const QVariant &)> fn) {
    GridColumn c{title, field};
    c.display = [field, fn](const RowSet &rs, int row) { return fn(rs.value(row, field)); };
    return c;
}

} // namespace

Tfrmxf_GZFK::Tfrmxf_GZFK(AppContext &ctx, QWidget *parent) : WindowBase(ctx, parent) {
    setObjectName(QStringLiteral("Tfrmxf_GZFK"));
    setWindowTitle(QStringLiteral("挂账管理"));
    setLoadCaption(QStringLiteral("加载挂账信息"));

    // Query panel.
    m_field = forms::comboBox(QStringLiteral("cmbCXTJ"), this);
    // The order of these items matters: currentQuery casts the combo's index straight to
    // credit::Field. Reordering or inserting an item changes which field is searched.
    m_field->addItems(
        {QStringLiteral("账单号"), QStringLiteral("顾客姓名"), QStringLiteral("操作员"), QStringLiteral("会员卡号")});
    m_field->setAccessibleName(QStringLiteral("查询条件"));
    m_value = forms::lineEdit(QStringLiteral("edtCXTJ"), this);
    m_value->setAccessibleName(QStringLiteral("查询内容"));
    m_byDate = forms::checkBox(QStringLiteral("挂账时间："), QStringLiteral("chkGZSJ"), this);
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("dpFrom"));
    m_from->setAccessibleName(QStringLiteral("挂账时间从"));
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("dpTo"));
    m_to->setAccessibleName(QStringLiteral("挂账时间到"));
    // The two dates start disabled. Only ticking m_byDate (218) enables them; firstLoad sets their
    // values.
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setEnabled(false);
    }
    auto *flagBox = new QGroupBox(QStringLiteral("付款标志"), this);
    m_all = new QRadioButton(QStringLiteral("全部"), flagBox);
    m_all->setObjectName(QStringLiteral("rbAll"));
    m_unpaid = new QRadioButton(QStringLiteral("未付款"), flagBox);
    m_unpaid->setObjectName(QStringLiteral("rbUnpaid"));
    m_paid = new QRadioButton(QStringLiteral("已付款"), flagBox);
    m_paid->setObjectName(QStringLiteral("rbPaid"));
    // 未付款 is the starting filter, so the first query lists only unpaid accounts.
    m_unpaid->setChecked(true);
    auto *flags = new QHBoxLayout(flagBox);
    for (QRadioButton *r : {m_all, m_unpaid, m_paid})
        flags->addWidget(r);
    m_query = forms::button(QStringLiteral(" 查询"), QStringLiteral("btnQuery"), this);
    auto *top = new QHBoxLayout;
    top->addWidget(m_field);
    top->addWidget(m_value, 1);
    top->addWidget(m_byDate);
    top->addWidget(m_from);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(m_to);
    top->addWidget(flagBox);
    top->addWidget(m_query);

    m_accounts = new DataGrid(this);
    m_accounts->setObjectName(QStringLiteral("dbgrdGZXX"));
    m_accounts->setAccessibleName(QStringLiteral("挂账信息"));
    // KHFKBZ equal to 1 reads 已付款; any other value, including null, reads 未付款.
    const auto paidText = [](const QVariant &v) {
        return v.toInt() == 1 ? QStringLiteral("已付款") : QStringLiteral("未付款");
    };
    m_accounts->gridModel()->setColumns({
        {QStringLiteral("账单号"), QStringLiteral("KHXFSN")},
        {QStringLiteral("顾客姓名"), QStringLiteral("GZKH")},
        {QStringLiteral("挂账金额"), QStringLiteral("GZJE"), GridColumn::Money},
        {QStringLiteral("折扣(%)"), QStringLiteral("XFZL"), GridColumn::Number, false,
         [](const RowSet &rs, int row) {
             return received::rateText(rs.value(row, QStringLiteral("XFZL")).toDouble());
         }},
        {QStringLiteral("付款金额"), QStringLiteral("SJFKJE"), GridColumn::Money},
        textOf(QStringLiteral("顾客类型"), QStringLiteral("KHLX"),
               [](const QVariant &v) { return v.toInt() == 0 ? QStringLiteral("非会员") : QStringLiteral("会员"); }),
        {QStringLiteral("顾客卡号"), QStringLiteral("CustKH")},
        {QStringLiteral("挂账时间"), QStringLiteral("GZSJ")},
        {QStringLiteral("操作员"), QStringLiteral("CZYID")},
        {QStringLiteral("挂账说明"), QStringLiteral("GZSM")},
        textOf(QStringLiteral("付款标志"), QStringLiteral("KHFKBZ"), paidText),
        {QStringLiteral("付款时间"), QStringLiteral("FKSJ")},
    });
    // Only rows whose KHFKBZ is exactly 0 are drawn red. An invalid QColor leaves the grid's
    // normal color.
    m_accounts->gridModel()->setRowColor([](const RowSet &rs, int row) {
        return rs.value(row, QStringLiteral("KHFKBZ")).toInt() == 0 ? QColor(Qt::red) : QColor();
    });

    m_lines = new DataGrid(this);
    m_lines->setObjectName(QStringLiteral("dbgrdMX"));
    m_lines->setAccessibleName(QStringLiteral("消费明细"));
    GridModel *lines = m_lines->gridModel();
    lines->setColumns(billlines::settledColumns(QStringLiteral("实收金额")));
    lines->setFooter(true);
    lines->setRowColor(billlines::rowColor);

    // 账单信息.
    auto *info = new QGroupBox(QStringLiteral("账单信息"), this);
    auto *grid = new QGridLayout(info);
    m_bill = valueLabel("lblZDH", QStringLiteral("账 单 号"), info);
    m_amount = valueLabel("lblGZJE", QStringLiteral("挂账金额"), info);
    m_customer = valueLabel("lblGZKH", QStringLiteral("挂账客户"), info);
    m_note = valueLabel("lblGZSM", QStringLiteral("挂账说明"), info);
    m_flag = valueLabel("lblFKBZ", QStringLiteral("付款标志"), info);
    m_note->setWordWrap(true);
    int row = 0;
    // Each caption/value pair takes one grid row: caption in column 0, aligned right and top so
    // the wrapping 挂账说明 lines up, and value in column 1. After five pairs row is 5, which places
    // the button row below them.
    for (auto [caption, label] : {std::pair{QStringLiteral("账 单 号:"), m_bill},
                                  {QStringLiteral("挂账金额:￥"), m_amount},
                                  {QStringLiteral("挂账客户:"), m_customer},
                                  {QStringLiteral("挂账说明:"), m_note},
                                  {QStringLiteral("付款标志:"), m_flag}}) {
        grid->addWidget(new QLabel(caption, info), row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(label, row++, 1);
    }
    m_pay = forms::button(QStringLiteral("付款(&F3)"), QStringLiteral("fbtnFK"), info);
    m_close = forms::button(QStringLiteral("关闭(&E)"), QStringLiteral("fbtnClose"), info);
    grid->addLayout(forms::buttonRow({m_pay, m_close}), row, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_lines, 3);
    bottom->addWidget(info, 1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(m_accounts, 3);
    v->addLayout(bottom, 2);
    resize(1080, 640);

    // The pop-up menu's 付款 (F3) does what the button does, and only while it is enabled.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *payItem = menu->addAction(QStringLiteral("付款"));
    payItem->setObjectName(QStringLiteral("pmFK"));
    // F3 is set on the action and added to the window with WindowShortcut, so the key works
    // anywhere in the window without the menu being open.
    payItem->setShortcut(QKeySequence(Qt::Key_F3));
    payItem->setShortcutContext(Qt::WindowShortcut);
    addAction(payItem);
    m_accounts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_accounts, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(m_accounts->viewport()->mapToGlobal(p)); });
    // The menu item, F3 and row activation all go through m_pay->click(). They therefore do
    // nothing for a paid account or an empty panel, and they share the button's guard.
    connect(payItem, &QAction::triggered, this, [this] {
        if (m_pay->isEnabled())
            m_pay->click();
    });
    connect(m_accounts, &DataGrid::rowActivated, this, [this] {
        if (m_pay->isEnabled())
            m_pay->click();
    });

    connect(m_byDate, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
    });
    connect(m_field, &QComboBox::currentIndexChanged, this, [this] { m_value->setFocus(); });
    connect(m_query, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("查询挂账"), [this] { query(); }); });
    // Each flag button reruns the query through m_query's click. The new filter takes effect at
    // once and still runs under the guard at 223.
    for (QRadioButton *r : {m_all, m_unpaid, m_paid})
        connect(r, &QRadioButton::clicked, m_query, &QPushButton::click);
    connect(m_accounts, &DataGrid::currentDataRowChanged, this,
            [this] { guard::run(m_ctx, QStringLiteral("挂账明细"), [this] { select(); }); });
    connect(m_pay, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("挂账付款"), [this] { pay(); }); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    // Starts with 付款 disabled and m_shown at 0 until firstLoad has queried.
    clearPanel();
}

// The date range defaults to the 30 days before the app clock's date through that date. For a
// clock date D, the range is D−30 to D. It only filters once 挂账时间 is ticked.
void Tfrmxf_GZFK::firstLoad() {
    const QDate today = m_ctx.clock->now().date();
    m_from->setDate(today.addDays(-30));
    m_to->setDate(today);
    query();
    m_value->setFocus();
}

// Snapshots the query panel. For the paid flag, 全部 wins, then 已付款; anything else, including no
// button checked, gives Unpaid.
credit::Query Tfrmxf_GZFK::currentQuery() const {
    credit::Query q;
    q.field = static_cast<credit::Field>(m_field->currentIndex());
    q.value = m_value->text();
    q.byDate = m_byDate->isChecked();
    q.from = m_from->date();
    q.to = m_to->date();
    q.paid = m_all->isChecked() ? credit::Paid::All : m_paid->isChecked() ? credit::Paid::Paid : credit::Paid::Unpaid;
    return q;
}

// m_shown at 0 is what pay() treats as nothing to pay. A later query() then has no account to keep
// and starts at the first row.
void Tfrmxf_GZFK::clearPanel() {
    m_shown = 0;
    for (QLabel *l : {m_bill, m_amount, m_customer, m_note, m_flag})
        l->clear();
    m_pay->setEnabled(false);
    m_lines->gridModel()->setRows({});
}

// keep is the ID of the account shown before the reload, so after paying or refusing the same
// account is selected again. For rows with IDs 7, 9, 12 and keep 9, at becomes 1. If the account
// is no longer listed, for example paid under the 未付款 filter, at stays 0 and the first row is
// shown.
void Tfrmxf_GZFK::query() {
    const qint64 keep = m_shown;
    m_accounts->gridModel()->setRows(credit::accounts(m_ctx.database(), currentQuery()));
    m_accounts->fitColumns();
    GridModel *model = m_accounts->gridModel();
    // An empty result clears the panel so no stale bill can be paid.
    if (model->dataRowCount() == 0) {
        clearPanel();
        return;
    }
    int at = 0;
    for (int r = 0; r < model->dataRowCount(); ++r)
        if (model->field(r, QStringLiteral("ID")).toLongLong() == keep)
            at = r;
    m_accounts->setCurrentDataRow(at);
    // Refreshes the panel from the reloaded rows directly, without relying on a cursor-change
    // signal.
    select();
}

// With no current row the panel is cleared. Otherwise m_shown, the labels and the flag colour come
// from the row. 付款 is enabled only while KHFKBZ is not 1, and the amount and detail lines are read
// fresh from the database by bill number.
void Tfrmxf_GZFK::select() {
    const int row = m_accounts->currentDataRow();
    GridModel *model = m_accounts->gridModel();
    if (row < 0) {
        clearPanel();
        return;
    }
    m_shown = model->field(row, QStringLiteral("ID")).toLongLong();
    const QString bill = model->field(row, QStringLiteral("KHXFSN")).toString();
    const bool paid = model->field(row, QStringLiteral("KHFKBZ")).toInt() == 1;
    m_bill->setText(bill);
    m_customer->setText(model->field(row, QStringLiteral("GZKH")).toString());
    m_note->setText(model->field(row, QStringLiteral("GZSM")).toString());
    m_flag->setText(paid ? QStringLiteral("已付款") : QStringLiteral("未付款"));
    m_flag->setStyleSheet(paid ? QStringLiteral("color:green") : QStringLiteral("color:red"));
    m_pay->setEnabled(!paid);
    // What is due is what the lines come to now, whatever was charged.
    m_amount->setText(credit::amountDue(m_ctx.database(), bill).toString());
    // A group with only the main bill set, so the detail grid shows this one bill's lines.
    checkout::Group g;
    g.mainBill = bill;
    m_lines->gridModel()->setRows(checkout::lines(m_ctx.database(), g));
    m_lines->fitColumns();
}

// The enabled check and m_shown guard against a call while nothing unpaid is shown. openAccount
// works from the account ID. When it is refused, the refusal is shown and the list reloaded so the
// panel shows the account as stored. A payment dialog closed without paying changes nothing here.
void Tfrmxf_GZFK::pay() {
    if (!m_pay->isEnabled() || m_shown == 0)
        return;
    const checkout::Opened opened = checkout::openAccount(m_ctx.database(), m_shown);
    if (!outcome::show(m_ctx, this, opened.outcome)) {
        query();
        return;
    }
    const checkout::Result r = ShowPayment(m_ctx, opened.group, this);
    if (!r.paid)
        return;
    // Committed: the list shows it paid, then the receipts, then the word.
    query();
    if (r.printReceipt)
        printReceipts(opened.group.mainBill, r);
    m_ctx.prompts->info(QStringLiteral("挂账付款成功!"));
}

// Prints settings.consumeCopies copies of the same body. Zero or fewer prints nothing. The first
// failed copy stops the rest, and the lines are read again after the payment so the receipt shows
// them as settled.
void Tfrmxf_GZFK::printReceipts(const QString &bill, const checkout::Result &r) {
    guard::run(m_ctx, QStringLiteral("打印挂账付款小票"), [&] {
        checkout::Group g;
        g.mainBill = bill;
        const QList<credit::PosLine> body =
            credit::receiptBody(bill, m_ctx.clock->nowText(), checkout::lines(m_ctx.database(), g), r);
        for (int copy = 0; copy < m_ctx.settings.consumeCopies; ++copy)
            if (!printCreditReceipt(m_ctx, body))
                return; // the printer said why; once is enough
    });
}

// The window lives on the stack and modal::exec blocks until it closes.
void ShowCreditAccounts(AppContext &ctx, QWidget *parent) {
    Tfrmxf_GZFK window(ctx, parent);
    modal::exec(window);
}
