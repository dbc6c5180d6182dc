// "正在结账": the money for a bill, from a member card, cash, a voucher, a cheque or a credit card.
#include "frontdesk/uxf_KXFLHJZ.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/moneybox.h"
#include "frontdesk/uVipKCheck.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Passed as the first argument to VerifyCard when lookUpCard asks for a card's password.
const QString kCheckCard = QStringLiteral("CheckCard");

// A label that shows a figure; the caption beside it names it for a screen reader too.
QLabel *figure(const QString &objectName, QWidget *parent, bool large = false) {
    // Large figures are the money amounts: their font grows by three points and turns bold and
    // red. The bill number and points use the plain style. The minimum width of 110 stops a short
    // value from narrowing its column.
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setMinimumWidth(110);
    if (large) {
        QFont f = l->font();
        f.setPointSize(f.pointSize() + 3);
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color:#C00000"));
    }
    return l;
}

// Each logical column takes two grid columns, the caption at column*2 and the value at column*2+1.
// For column 1 that is grid columns 2 and 3, which is why the callers stretch columns 1 and 3, the
// value columns. The trimmed caption drops the padding at its ends, so the value's description has
// no trailing space.
void addFigure(QGridLayout *grid, int row, int column, const QString &caption, QLabel *value) {
    auto *c = new QLabel(caption);
    value->setAccessibleDescription(caption.trimmed());
    grid->addWidget(c, row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(value, row, column * 2 + 1);
}

// The caption is also the accessible name, so the button is announced by its visible text.
QRadioButton *radio(const QString &caption, const QString &objectName, QWidget *parent) {
    auto *r = new QRadioButton(caption, parent);
    r->setObjectName(objectName);
    r->setAccessibleName(caption);
    return r;
}

// An empty accessible name is passed only for the card share box, which is captioned by the 卡内支付
// label beside it in the grid.
MoneyBox *amountBox(const QString &objectName, const QString &accessibleName, QWidget *parent) {
    auto *b = new MoneyBox(objectName, parent);
    b->setAccessibleName(accessibleName);
    b->setMinimumWidth(120);
    return b;
}
} // namespace

// The window keeps its own copy of the group. Every figure is computed from m_group.consumption,
// the chosen rounding and the tenders, and none is stored. The bill, member and tender panels
// stack on the left and the kind and rounding choices sit on the right. The last steps put the
// window in its opening state.
TfrmKXFLHJZ::TfrmKXFLHJZ(AppContext &ctx, const checkout::Group &group, QWidget *parent)
    : WindowBase(ctx, parent), m_group(group) {
    setObjectName(QStringLiteral("TfrmKXFLHJZ"));
    setWindowTitle(QStringLiteral("正在结账"));
    setLoadCaption(QStringLiteral("打开结账窗口"));

    // The bill and its figures.
    auto *bill = new QGroupBox(QStringLiteral("账单信息"), this);
    m_zdh = figure(QStringLiteral("lblZDH"), bill);
    m_xfje = figure(QStringLiteral("lblXFJE"), bill, true);
    m_yfje = figure(QStringLiteral("lblYFJE"), bill, true);
    m_zfje = figure(QStringLiteral("lblZFJE"), bill, true);
    m_zl = figure(QStringLiteral("lblZL"), bill, true);
    m_jf = figure(QStringLiteral("lblJF"), bill);
    auto *billGrid = new QGridLayout(bill);
    addFigure(billGrid, 0, 0, QStringLiteral("账 单 号: "), m_zdh);
    addFigure(billGrid, 0, 1, QStringLiteral("积    分: "), m_jf);
    addFigure(billGrid, 1, 0, QStringLiteral("消费金额: "), m_xfje);
    addFigure(billGrid, 1, 1, QStringLiteral("应付金额: "), m_yfje);
    addFigure(billGrid, 2, 0, QStringLiteral("支付金额: "), m_zfje);
    addFigure(billGrid, 2, 1, QStringLiteral("找    零: "), m_zl);
    // Only the value columns (1 and 3, see addFigure) take the spare width.
    billGrid->setColumnStretch(1, 1);
    billGrid->setColumnStretch(3, 1);

    // The member card found by 查询; the hidden ones are what the payment writes.
    auto *member = new QGroupBox(QStringLiteral("会员信息"), this);
    m_hykh = figure(QStringLiteral("lblHYKH"), member);
    m_hyxm = figure(QStringLiteral("lblHYXM"), member);
    m_kzk = figure(QStringLiteral("lblKZK"), member);
    m_ye = figure(QStringLiteral("lblYE"), member);
    m_customerId = figure(QStringLiteral("lblCustomerID"), member);
    m_conCustId = figure(QStringLiteral("lblConCustID"), member);
    m_kjf = figure(QStringLiteral("lblKJF"), member);
    // lookUpCard fills these three like the visible ones, and clearMember resets them to empty, 0
    // and 0.
    for (QLabel *hidden : {m_customerId, m_conCustId, m_kjf})
        hidden->setVisible(false);
    auto *memberGrid = new QGridLayout(member);
    addFigure(memberGrid, 0, 0, QStringLiteral("会员卡号："), m_hykh);
    addFigure(memberGrid, 0, 1, QStringLiteral("会员姓名："), m_hyxm);
    addFigure(memberGrid, 1, 0, QStringLiteral("卡  折  扣："), m_kzk);
    addFigure(memberGrid, 1, 1, QStringLiteral("卡内余额："), m_ye);
    memberGrid->setColumnStretch(1, 1);
    memberGrid->setColumnStretch(3, 1);

    // The tenders.
    auto *money = new QGroupBox(QStringLiteral("支付金额"), this);
    m_chkXJ = forms::checkBox(QStringLiteral("现  金"), QStringLiteral("chkXJ"), money);
    m_chkDJQ = forms::checkBox(QStringLiteral("代金券"), QStringLiteral("chkDJQ"), money);
    m_chkHYK = forms::checkBox(QStringLiteral("会员卡"), QStringLiteral("chkHYK"), money);
    m_chkZP = forms::checkBox(QStringLiteral("支  票"), QStringLiteral("chkZP"), money);
    m_chkXYK = forms::checkBox(QStringLiteral("信用卡"), QStringLiteral("chkXYK"), money);
    m_xj = amountBox(QStringLiteral("fedtXJ"), QStringLiteral("现  金"), money);
    m_voucher = amountBox(QStringLiteral("fedtDJQ"), QStringLiteral("代金券"), money);
    m_hyk = amountBox(QStringLiteral("fedtHYK"), QString(), money);
    // The card share is never typed. lookUpCard sets it from checkout::cardShare, clearMember
    // zeroes it, and no call of setTender touches it.
    m_hyk->setReadOnly(true);
    m_hyk->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_zp = amountBox(QStringLiteral("fedtZP"), QStringLiteral("支  票"), money);
    m_xyk = amountBox(QStringLiteral("fedtXYK"), QStringLiteral("信用卡"), money);
    m_cardNo = forms::lineEdit(QStringLiteral("fedtHYKH"), money);
    m_cardNo->setMaxLength(16);
    m_cardNo->setAccessibleName(QStringLiteral("会员卡"));
    m_qry = forms::button(QStringLiteral("查询"), QStringLiteral("btnQry"), money);
    m_creditNo = forms::lineEdit(QStringLiteral("fedtXYKH"), money);
    m_creditNo->setMaxLength(30);
    m_djq = new QLabel(money);
    m_djq->setObjectName(QStringLiteral("lblDJQ"));
    m_djq->setStyleSheet(QStringLiteral("color:#0000C0"));
    auto *moneyGrid = new QGridLayout(money);
    moneyGrid->addWidget(m_chkXJ, 0, 0);
    moneyGrid->addWidget(m_xj, 0, 1);
    moneyGrid->addWidget(m_chkDJQ, 1, 0);
    moneyGrid->addWidget(m_voucher, 1, 1);
    moneyGrid->addWidget(m_djq, 1, 2, 1, 3);
    moneyGrid->addWidget(m_chkHYK, 2, 0);
    moneyGrid->addWidget(m_cardNo, 2, 1);
    moneyGrid->addWidget(m_qry, 2, 2);
    moneyGrid->addWidget(forms::label(QStringLiteral("卡内支付:"), m_hyk, money), 2, 3, Qt::AlignRight);
    moneyGrid->addWidget(m_hyk, 2, 4);
    moneyGrid->addWidget(m_chkZP, 3, 0);
    moneyGrid->addWidget(m_zp, 3, 1);
    moneyGrid->addWidget(m_chkXYK, 4, 0);
    moneyGrid->addWidget(m_xyk, 4, 1);
    moneyGrid->addWidget(forms::label(QStringLiteral("信用卡号:"), m_creditNo, money), 4, 3, Qt::AlignRight);
    moneyGrid->addWidget(m_creditNo, 4, 4);
    moneyGrid->setColumnStretch(4, 1);

    auto *kinds = new QGroupBox(QStringLiteral("选择支付方式"), this);
    m_kindCash = radio(QStringLiteral("现金支付"), QStringLiteral("frdXJZF"), kinds);
    m_kindCheque = radio(QStringLiteral("支票支付"), QStringLiteral("frdZPZF"), kinds);
    m_kindCredit = radio(QStringLiteral("信用卡支付"), QStringLiteral("frdXYKZF"), kinds);
    auto *kindBox = new QVBoxLayout(kinds);
    for (QRadioButton *r : {m_kindCash, m_kindCheque, m_kindCredit})
        kindBox->addWidget(r);
    auto *rounding = new QGroupBox(QStringLiteral("抹零方式"), this);
    m_noRounding = radio(QStringLiteral("不抹零"), QStringLiteral("rdBML"), rounding);
    m_truncate = radio(QStringLiteral("取整"), QStringLiteral("rdQZ"), rounding);
    m_halfEven = radio(QStringLiteral("四舍五入"), QStringLiteral("rdSSWR"), rounding);
    auto *roundingBox = new QVBoxLayout(rounding);
    for (QRadioButton *r : {m_noRounding, m_truncate, m_halfEven})
        roundingBox->addWidget(r);
    m_chkFP = forms::checkBox(QStringLiteral("开具发票"), QStringLiteral("chkFP"), this);
    m_chkDYXP = forms::checkBox(QStringLiteral("打印小票"), QStringLiteral("chkDYXP"), this);

    m_fk = forms::button(QStringLiteral("付款"), QStringLiteral("btnFK"), this);
    m_cancel = forms::button(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);
    m_fk->setMinimumHeight(32);
    m_cancel->setMinimumHeight(32);

    auto *right = new QVBoxLayout;
    right->addWidget(kinds);
    right->addWidget(rounding);
    right->addWidget(m_chkFP);
    right->addWidget(m_chkDYXP);
    right->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(bill);
    left->addWidget(member);
    left->addWidget(money);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);
    auto *v = new QVBoxLayout(this);
    v->addLayout(body);
    v->addLayout(forms::buttonRow({m_fk, m_cancel}));

    connect(m_chkXJ, &QCheckBox::clicked, this, &TfrmKXFLHJZ::cashClicked);
    connect(m_chkDJQ, &QCheckBox::clicked, this, &TfrmKXFLHJZ::voucherClicked);
    connect(m_chkHYK, &QCheckBox::clicked, this, &TfrmKXFLHJZ::cardClicked);
    connect(m_chkZP, &QCheckBox::clicked, this, &TfrmKXFLHJZ::chequeClicked);
    connect(m_chkXYK, &QCheckBox::clicked, this, &TfrmKXFLHJZ::creditClicked);
    for (MoneyBox *b : {m_xj, m_voucher, m_hyk, m_zp, m_xyk})
        connect(b, &MoneyBox::valueChanged, this, &TfrmKXFLHJZ::recalculate);
    // toggled fires for the button turned off as well as the one turned on, so only the call with
    // on reaches kindChosen. A switch of kind therefore makes one call, not two.
    const std::pair<QRadioButton *, PayKind> kindOf[] = {
        {m_kindCash, PayKind::Cash}, {m_kindCheque, PayKind::Cheque}, {m_kindCredit, PayKind::CreditCard}};
    for (const auto &[button, kind] : kindOf)
        connect(button, &QRadioButton::toggled, this, [this, kind](bool on) {
            if (on)
                kindChosen(kind);
        });
    // The rounding choice uses the same pattern, so each switch makes one roundingChosen call.
    const std::pair<QRadioButton *, checkout::RoundingMode> modeOf[] = {{m_noRounding, checkout::RoundingMode::None},
                                                                        {m_truncate, checkout::RoundingMode::Truncate},
                                                                        {m_halfEven, checkout::RoundingMode::HalfEven}};
    for (const auto &[button, mode] : modeOf)
        connect(button, &QRadioButton::toggled, this, [this, mode](bool on) {
            if (on)
                roundingChosen(mode);
        });
    connect(m_qry, &QPushButton::clicked, this, &TfrmKXFLHJZ::lookUpCard);
    connect(m_fk, &QPushButton::clicked, this, &TfrmKXFLHJZ::pay);
    // Cancel leaves m_result as it was built, so ShowPayment returns a result that was not paid.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Tab and Enter go along the rows as the cashier reads them.
    QWidget *order[] = {m_chkXJ,    m_xj,       m_chkDJQ,     m_voucher,    m_chkHYK,     m_cardNo,
                        m_qry,      m_hyk,      m_chkZP,      m_zp,         m_chkXYK,     m_xyk,
                        m_creditNo, m_kindCash, m_kindCheque, m_kindCredit, m_noRounding, m_truncate,
                        m_halfEven, m_chkFP,    m_chkDYXP,    m_fk,         m_cancel};
    // Each pair of neighbours is chained, so the 23 widgets make 22 setTabOrder calls, running
    // from the cash box to 取消.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    forms::enterMovesFocus(this);

    // The opening state: cash only, no rounding, a receipt.
    m_zdh->setText(group.mainBill);
    m_xfje->setText(group.consumption.toString());
    {
        // Both blockers keep the toggled lambdas quiet while the defaults are checked; without
        // them roundingChosen would run kindChosen a second time. They end at the brace, so later
        // clicks signal normally, and kindChosen is called once directly below.
        const QSignalBlocker a(m_kindCash), b(m_noRounding);
        m_kindCash->setChecked(true);
        m_noRounding->setChecked(true);
    }
    kindChosen(PayKind::Cash);
    // Invoice off and receipt on are the defaults that pay copies into the payment unless the
    // cashier changes them.
    m_chkFP->setChecked(false);
    m_chkDYXP->setChecked(true);
    recalculate();
}

void TfrmKXFLHJZ::firstLoad() {
    // The cash amount starts selected, so the first digits typed replace it.
    m_xj->setFocus();
    m_xj->selectAll();
}

// Takes a snapshot of the tender boxes for recalculate and pay. Amounts are read whether or not
// their box is ticked. An unticked tender reads zero because setTender and clearMember zero its
// amount when they turn it off.
checkout::Tenders TfrmKXFLHJZ::tenders() const {
    checkout::Tenders t;
    t.cash = m_chkXJ->isChecked();
    t.voucher = m_chkDJQ->isChecked();
    t.card = m_chkHYK->isChecked();
    t.cheque = m_chkZP->isChecked();
    t.creditCard = m_chkXYK->isChecked();
    t.cashAmount = m_xj->value();
    t.voucherAmount = m_voucher->value();
    t.cardAmount = m_hyk->value();
    t.chequeAmount = m_zp->value();
    t.creditAmount = m_xyk->value();
    t.creditCardNo = m_creditNo->text();
    return t;
}

// Derives every shown figure in one call to checkout::figures. Its inputs are the consumption, the
// rounding mode, the card found (empty when none), the tenders and the base score from settings.
// Nothing is cached, so each change of tender, card or mode calls this again.
void TfrmKXFLHJZ::recalculate() {
    const checkout::Figures f =
        checkout::figures(m_group.consumption, m_mode, m_card, tenders(), m_ctx.settings.baseScore);
    m_yfje->setText(f.payable.toString());
    m_zfje->setText(f.tendered.toString());
    m_zl->setText(f.change.toString());
    m_jf->setText(QString::number(f.points));
    m_djq->setText(checkout::voucherNote(f.maxVoucher));
}

// Whether it turns the tender on or off, the amount is zeroed and unlocked. Re-ticking a box
// therefore starts again from zero, and an unticked box is disabled. kindChosen locks the cheque
// or credit amount after this call.
void TfrmKXFLHJZ::setTender(QCheckBox *check, MoneyBox *amount, bool on) {
    check->setChecked(on);
    amount->setEnabled(on);
    amount->setReadOnly(false);
    amount->setValue(Money());
}

// Resetting m_card means recalculate and pay see no card. The shown member goes back to a discount
// of 100, with a zero balance and card share.
void TfrmKXFLHJZ::clearMember() {
    m_card.reset();
    m_hykh->clear();
    m_hyxm->clear();
    m_kzk->setText(QStringLiteral("100"));
    m_ye->setText(Money().toString());
    m_customerId->clear();
    m_conCustId->setText(QStringLiteral("0"));
    m_kjf->setText(QStringLiteral("0"));
    m_hyk->setValue(Money());
}

// clearMember runs on both ticking and unticking, so a card looked up before is forgotten and must
// be queried again.
void TfrmKXFLHJZ::setCard(bool on) {
    m_chkHYK->setChecked(on);
    m_cardNo->setEnabled(on);
    m_qry->setEnabled(on);
    m_hyk->setEnabled(on);
    clearMember();
    // The card pays first; cash and a voucher are ticked again for what it leaves.
    if (on) {
        setTender(m_chkXJ, m_xj, false);
        setTender(m_chkDJQ, m_voucher, false);
    }
}

// The credit card number is emptied whether the tender is turned on or off.
void TfrmKXFLHJZ::setCredit(bool on) {
    setTender(m_chkXYK, m_xyk, on);
    m_creditNo->setEnabled(on);
    m_creditNo->clear();
}

// clicked arrives after the box has toggled, so isChecked is its new state. setTender applies that
// state and zeroes the amount, and the focus moves to the amount only when the box is ticked.
void TfrmKXFLHJZ::cashClicked() {
    setTender(m_chkXJ, m_xj, m_chkXJ->isChecked());
    if (m_chkXJ->isChecked())
        outcome::focus(this, m_xj->objectName());
    recalculate();
}

void TfrmKXFLHJZ::voucherClicked() {
    setTender(m_chkDJQ, m_voucher, m_chkDJQ->isChecked());
    if (m_chkDJQ->isChecked())
        outcome::focus(this, m_voucher->objectName());
    recalculate();
}

void TfrmKXFLHJZ::chequeClicked() {
    setTender(m_chkZP, m_zp, m_chkZP->isChecked());
    if (m_chkZP->isChecked())
        outcome::focus(this, m_zp->objectName());
    recalculate();
}

void TfrmKXFLHJZ::creditClicked() {
    setCredit(m_chkXYK->isChecked());
    if (m_chkXYK->isChecked())
        outcome::focus(this, m_xyk->objectName());
    recalculate();
}

// Unlike the other tenders, ticking the card sends the focus to the card number, because its
// amount comes from 查询.
void TfrmKXFLHJZ::cardClicked() {
    setCard(m_chkHYK->isChecked());
    if (m_chkHYK->isChecked())
        m_cardNo->setFocus();
    recalculate();
}

// Everything is reset first and the chosen kind applied after; setCard(false) also clears any card
// found. The cheque and credit boxes are disabled under every kind, so only the kind buttons turn
// them on. Cash, voucher and card can be ticked only under cash.
void TfrmKXFLHJZ::kindChosen(PayKind kind) {
    // Cheque and credit card pay the whole bill, rounded as chosen, and nothing else does.
    const bool cash = kind == PayKind::Cash;
    setTender(m_chkZP, m_zp, kind == PayKind::Cheque);
    setCredit(kind == PayKind::CreditCard);
    setTender(m_chkXJ, m_xj, cash);
    setTender(m_chkDJQ, m_voucher, false);
    setCard(false);
    m_chkXJ->setEnabled(cash);
    m_chkDJQ->setEnabled(cash);
    m_chkHYK->setEnabled(cash);
    m_chkZP->setEnabled(false);
    m_chkXYK->setEnabled(false);
    // The whole is taken with the current m_mode, which is why roundingChosen stores the mode
    // before calling here.
    const Money whole = checkout::rounded(m_group.consumption, m_mode);
    if (kind == PayKind::Cheque) {
        m_zp->setValue(whole);
        // Read-only pins the amount to the whole bill until the kind changes; setTender unlocks it
        // again.
        m_zp->setReadOnly(true);
    } else if (kind == PayKind::CreditCard) {
        m_xyk->setValue(whole);
        m_xyk->setReadOnly(true);
        // With a credit card only the number is left to type, so it gets the focus.
        m_creditNo->setFocus();
    }
    recalculate();
}

void TfrmKXFLHJZ::roundingChosen(checkout::RoundingMode mode) {
    m_mode = mode;
    // A new rounding starts the payment again from cash; a card found is looked up again.
    if (!m_kindCash->isChecked()) {
        const QSignalBlocker block(m_kindCash);
        m_kindCash->setChecked(true);
    }
    kindChosen(PayKind::Cash);
}

// The order of checks matters. A card that does not exist is refused with the lookup's outcome
// before any password is asked. The password check, when settings ask for one, comes next, and
// only then is a bad card state reported. Each refusal clears the member, recalculates and returns
// the focus to the card number.
void TfrmKXFLHJZ::lookUpCard() {
    const QString cardId = m_cardNo->text();
    checkout::Lookup lookup;
    // When guard::run returns false, lookUpCard returns with nothing changed.
    if (!guard::run(m_ctx, QStringLiteral("查询会员卡"),
                    [&] { lookup = checkout::findCard(m_ctx.database(), cardId); }))
        return;
    const auto refuse = [this](const Outcome &o) {
        clearMember();
        recalculate();
        outcome::show(m_ctx, this, o);
        outcome::focus(this, m_cardNo->objectName());
    };
    if (!lookup.found) {
        refuse(lookup.outcome);
        return;
    }
    // The password is asked of a card that exists, before its state is told.
    if (m_ctx.settings.cardPasswords && VerifyCard(m_ctx, kCheckCard, cardId, this) != 1) {
        // Any answer other than 1 from VerifyCard is refused as declined.
        refuse(Outcome::declined());
        return;
    }
    if (!lookup.outcome.ok) {
        refuse(lookup.outcome);
        return;
    }
    const checkout::Card &c = lookup.card;
    m_card = c;
    m_hykh->setText(c.cardId);
    m_hyxm->setText(c.name);
    m_ye->setText(c.balance.toString());
    m_kjf->setText(QString::number(c.points));
    m_kzk->setText(QString::number(c.discount));
    m_customerId->setText(c.customerId);
    m_conCustId->setText(QString::number(c.custId));
    // The card share is computed from the card's balance and from the payable under the card's
    // discount and the current rounding.
    m_hyk->setValue(checkout::cardShare(c.balance, checkout::payable(m_group.consumption, c.discount, m_mode)));
    recalculate();
    // Focusing 查询 and then moving on lands on the widget after it in the tab chain set above, the
    // card share box.
    m_qry->setFocus();
    focusNextChild();
}

// Builds the payment from the window's state, adding the card only when its tender is ticked. A
// failed guard or a refused outcome leaves the window open for the cashier to correct. Only
// success records the result and closes with accept.
void TfrmKXFLHJZ::pay() {
    checkout::Payment p;
    p.consumption = m_group.consumption;
    p.mode = m_mode;
    p.tenders = tenders();
    if (p.tenders.card)
        p.card = m_card;
    p.printReceipt = m_chkDYXP->isChecked();
    p.invoice = m_chkFP->isChecked();
    checkout::Settled settled;
    if (!guard::run(m_ctx, QStringLiteral("付款"),
                    [&] { settled = checkout::pay(m_ctx, m_group, p, confirmThroughPrompts(m_ctx)); }))
        return;
    if (!settled.outcome.ok) {
        outcome::show(m_ctx, this, settled.outcome);
        return;
    }
    // The checkout window says it was settled, after the receipt.
    m_result = settled.result;
    accept();
}

// The result is read from the window whether it was accepted or cancelled; after a cancel it is
// the result as constructed.
checkout::Result ShowPayment(AppContext &ctx, const checkout::Group &group, QWidget *parent) {
    TfrmKXFLHJZ window(ctx, group, parent);
    modal::exec(window);
    return window.result();
}
