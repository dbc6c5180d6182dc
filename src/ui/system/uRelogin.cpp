// The shift handover window, opened from the front-desk board.
#include "system/uRelogin.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/moneybox.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Used both as the window title and as the title of the guarded open and hand calls.
const QString kTitle = QStringLiteral("交接班管理");
} // namespace

// Every read-only figure, including the time and operator, is one of these labels; the minimum
// width keeps the columns from shifting as the figures change.
QLabel *TfrmRelogin::amount(const QString &objectName) {
    auto *l = new QLabel(QStringLiteral("0.00"), this);
    l->setObjectName(objectName);
    l->setMinimumWidth(120);
    return l;
}

// Each grid row holds two fields, and row advances only after the second; 营业总额 and the password
// each take a row alone.
TfrmRelogin::TfrmRelogin(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmRelogin"));
    setWindowTitle(kTitle);

    m_at = amount(QStringLiteral("lblDBSJ"));
    m_operator = amount(QStringLiteral("lblYYY"));
    m_cash = amount(QStringLiteral("lblXJ"));
    m_credit = amount(QStringLiteral("lblXYK"));
    m_cheque = amount(QStringLiteral("lblZP"));
    m_voucher = amount(QStringLiteral("lblDJQ"));
    m_member = amount(QStringLiteral("lblHYK"));
    m_charged = amount(QStringLiteral("lblGZ"));
    m_free = amount(QStringLiteral("lblMD"));
    m_cancelled = amount(QStringLiteral("lblTD"));
    m_balance = amount(QStringLiteral("lblDBJY"));
    m_income = amount(QStringLiteral("lblSRZE"));
    m_turnover = amount(QStringLiteral("lblYYZE"));
    m_paidUp = amount(QStringLiteral("lblSJJE"));
    m_left = new MoneyBox(QStringLiteral("fedtXFJE"), this);
    m_password = forms::lineEdit(QStringLiteral("edtYZ"), this);
    m_password->setEchoMode(QLineEdit::Password);

    auto *grid = new QGridLayout;
    int row = 0;
    forms::addRow(grid, row, 0, QStringLiteral("交班时间："), m_at);
    forms::addRow(grid, row++, 1, QStringLiteral("营 业 员："), m_operator);
    forms::addRow(grid, row, 0, QStringLiteral("现金收入："), m_cash);
    forms::addRow(grid, row++, 1, QStringLiteral("信 用 卡："), m_credit);
    forms::addRow(grid, row, 0, QStringLiteral("支　　票："), m_cheque);
    forms::addRow(grid, row++, 1, QStringLiteral("代 金 券："), m_voucher);
    forms::addRow(grid, row, 0, QStringLiteral("会 员 卡："), m_member);
    forms::addRow(grid, row++, 1, QStringLiteral("挂账收入："), m_charged);
    forms::addRow(grid, row, 0, QStringLiteral("免    单："), m_free);
    forms::addRow(grid, row++, 1, QStringLiteral("退    单："), m_cancelled);
    forms::addRow(grid, row, 0, QStringLiteral("当班结余："), m_balance);
    forms::addRow(grid, row++, 1, QStringLiteral("实入总额："), m_income);
    forms::addRow(grid, row++, 0, QStringLiteral("营业总额："), m_turnover);
    forms::addRow(grid, row, 0, QStringLiteral("下放金额："), m_left);
    forms::addRow(grid, row++, 1, QStringLiteral("上交金额："), m_paidUp);
    forms::addRow(grid, row++, 0, QStringLiteral("验    证："), m_password);
    auto *note1 = new QLabel(QStringLiteral("注：\"当班结余\"包括现金和代金券的收入"), this);
    auto *note2 = new QLabel(QStringLiteral("注：\"实入金额\"不包括挂账、免单和退单金额"), this);

    auto *ok = forms::button(QStringLiteral("交班(&J)"), QStringLiteral("btnOK"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&C)"), QStringLiteral("btnCancel"), this);
    connect(ok, &QPushButton::clicked, this, &TfrmRelogin::handOver);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 18, 24, 14);
    v->addLayout(grid);
    v->addWidget(note1);
    v->addWidget(note2);
    v->addSpacing(8);
    v->addLayout(forms::buttonRow({ok, cancel}));
    forms::enterMovesFocus(this);

    // Order matters here: the sheet is loaded and 下放金额 is set to zero before valueChanged is
    // connected, so no early signal fires. leftChanged is then called once by hand to fill 上交金额.
    load();
    m_left->setValue(Money());
    leftChanged();
    connect(m_left, &MoneyBox::valueChanged, this, &TfrmRelogin::leftChanged);
    m_left->setFocus();
}

// The handover time shown is the bound the bills are read by; 交班 checks them again.
void TfrmRelogin::load() {
    // If open fails inside the guard, m_sheet keeps its previous value, default on the first load,
    // and the labels show those figures.
    guard::run(m_ctx, kTitle, [&] { m_sheet = handover::open(m_ctx); });
    const handover::Totals &t = m_sheet.totals;
    m_at->setText(m_sheet.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    m_operator->setText(m_ctx.operatorId);
    m_cash->setText(t.cash.toString());
    m_credit->setText(t.creditCard.toString());
    m_cheque->setText(t.cheque.toString());
    m_voucher->setText(t.voucher.toString());
    m_member->setText(t.memberCard.toString());
    m_charged->setText(t.charged.toString());
    m_free->setText(t.free.toString());
    m_cancelled->setText(t.cancelled.toString());
    m_balance->setText(t.balance().toString());
    m_income->setText(t.income().toString());
    m_turnover->setText(t.turnover().toString());
}

// 上交金额 is worked out by handover::paidUp from the loaded totals and the amount left, on every
// change of the money box.
void TfrmRelogin::leftChanged() {
    m_paidUp->setText(handover::paidUp(m_sheet.totals, m_left->value()).toString());
}

// If the guard reports a failure the window stays open. When hand answers kChanged, the sheet is
// read again and 上交金额 recomputed before the message is shown. Only a successful outcome sets
// m_done and closes the window.
void TfrmRelogin::handOver() {
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, kTitle, [&] {
            o = handover::hand(m_ctx, m_sheet, m_left->value(), m_password->text(), confirmThroughPrompts(m_ctx));
        }))
        return;
    if (o.message == handover::kChanged) {
        // Read again before the message, so the figures behind it are the ones to check.
        load();
        leftChanged();
    }
    if (outcome::show(m_ctx, this, o)) {
        m_done = true;
        accept();
    }
}

// The result comes from handedOver() after the dialog closes, not from exec's return code: 1 after
// a completed handover, otherwise 0.
int ShowShiftHandover(AppContext &ctx, QWidget *parent) {
    TfrmRelogin dlg(ctx, parent);
    modal::exec(dlg);
    return dlg.handedOver() ? 1 : 0;
}
