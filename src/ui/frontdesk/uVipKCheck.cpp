// "卡验证": a member card's password checked before the card pays or takes a debt.
#include "frontdesk/uVipKCheck.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/checkout.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the fields and buttons shared by both card checks. 确定 calls the virtual ok(), so each
// subclass decides what a passed check leads to. 取消 rejects at once without checking anything.
CardCheckDialog::CardCheckDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setWindowTitle(QStringLiteral("卡验证"));
    m_card = forms::lineEdit(QStringLiteral("fedtKH"), this);
    m_password = forms::lineEdit(QStringLiteral("fedtMM"), this);
    // Only the password is masked; the card number stays readable.
    m_password->setEchoMode(QLineEdit::Password);
    auto *grid = new QGridLayout;
    forms::addRow(grid, 0, 0, QStringLiteral("卡  号:"), m_card);
    forms::addRow(grid, 1, 0, QStringLiteral("卡密码:"), m_password);
    m_ok = forms::button(QStringLiteral("确定(&O)"), QStringLiteral("btnOK"), this);
    m_cancel = forms::button(QStringLiteral("取消(&C)"), QStringLiteral("btnCancel"), this);
    connect(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->addLayout(grid);
    v->addSpacing(10);
    v->addLayout(forms::buttonRow({m_ok, m_cancel}));
    setMinimumWidth(320);
}

// The verification runs inside guard::run. When the guard returns false, this returns false at
// once and shows no outcome. Otherwise the verification's outcome is shown, and its result is what
// the caller's ok() goes by. inUseOnly goes straight to checkout::verifyCard: TfrmVipKCheck passes
// false and TfrmVipKCheck2 passes true.
bool CardCheckDialog::check(bool inUseOnly) {
    // o keeps this declined value unless the lambda assigns a result.
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, QStringLiteral("卡验证"),
                    [&] { o = checkout::verifyCard(m_ctx.database(), m_card->text(), m_password->text(), inUseOnly); }))
        return false;
    // A card the caller gave cannot be typed again: the focus stays where it is.
    if (!o.ok && o.focus == m_card->objectName() && !m_card->isEnabled())
        o.focus.clear();
    // Callers accept the dialog only when this returns true; on false the dialog stays open for
    // another attempt.
    return outcome::show(m_ctx, this, o);
}

TfrmVipKCheck::TfrmVipKCheck(AppContext &ctx, const QString &mode, const QString &card, QWidget *parent)
    : CardCheckDialog(ctx, parent), m_cardFixed(mode == QStringLiteral("CheckCard")) {
    setObjectName(QStringLiteral("TfrmVipKCheck"));
    m_card->setText(card);
    // check() relies on this disabled state to drop a refusal's focus on the card.
    m_card->setEnabled(!m_cardFixed);
    // Enter goes from the card to the password, and in the password it is 确定.
    forms::enterMovesFocus(this, {{m_card, m_password}, nullptr, [this] { ok(); }});
    // With the card already given, typing starts in the password.
    if (m_cardFixed)
        m_password->setFocus();
}

// The check runs with inUseOnly false, so here the card does not have to be in use, unlike the
// debt check in VerifyCard2.
void TfrmVipKCheck::ok() {
    if (check(false))
        accept();
}

// The dialog lives on the stack, and the result of modal::exec is returned unchanged.
int VerifyCard(AppContext &ctx, const QString &mode, const QString &card, QWidget *parent) {
    TfrmVipKCheck dialog(ctx, mode, card, parent);
    return modal::exec(dialog);
}
