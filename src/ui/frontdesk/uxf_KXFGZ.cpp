// "顾客挂账": the group's amount becomes the debt of a named customer, maybe on a member card.
#include "frontdesk/uxf_KXFGZ.h"

#include "common/forms.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/uVipKCheck2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

// The card field can only be filled by verification. 验证 is enabled only while 会员卡 is ticked, and
// each toggle clears any card verified before.
TfrmKXFGZ::TfrmKXFGZ(AppContext &ctx, const checkout::Group &group, QWidget *parent)
    : SettleDialog(ctx, group, QStringLiteral("TfrmKXFGZ"), QStringLiteral("顾客挂账"), parent) {
    m_name = forms::lineEdit(QStringLiteral("edtGKXM"), this);
    m_note = forms::lineEdit(QStringLiteral("edtGZSM"), this);
    m_withCard = forms::checkBox(QStringLiteral("会员卡"), QStringLiteral("chkHYK"), this);
    m_card = forms::lineEdit(QStringLiteral("fedtHYKH"), this);
    // Read-only with click focus: the number cannot be typed and Tab skips the field.
    m_card->setReadOnly(true);
    m_card->setFocusPolicy(Qt::ClickFocus);
    m_card->setAccessibleName(QStringLiteral("会员卡"));
    m_verify = forms::button(QStringLiteral("验证"), QStringLiteral("btnQry"), this);
    m_verify->setEnabled(false);
    forms::addRow(fields(), 0, 0, QStringLiteral("顾客姓名: "), m_name);
    forms::addRow(fields(), 1, 0, QStringLiteral("挂账说明:"), m_note);
    fields()->addWidget(m_withCard, 2, 0, Qt::AlignRight);
    fields()->addWidget(m_card, 2, 1);
    fields()->addWidget(m_verify, 2, 2);
    fields()->setColumnStretch(1, 1);

    connect(m_withCard, &QCheckBox::toggled, this, [this](bool on) {
        // Another card, or none: the one verified before no longer counts.
        m_card->clear();
        m_verify->setEnabled(on);
        if (on)
            m_verify->setFocus();
    });
    connect(m_verify, &QPushButton::clicked, this, &TfrmKXFGZ::verifyCard);
    forms::enterMovesFocus(this);
    m_name->setFocus();
}

void TfrmKXFGZ::verifyCard() {
    QString card;
    // Only a result of 1 from `VerifyCard2` fills the field; any other result clears it, so no
    // earlier number survives a failed check.
    if (VerifyCard2(m_ctx, card, this) == 1) {
        m_card->setText(card);
        m_ok->setFocus();
    } else {
        m_card->clear();
    }
}

// The card id is sent only when 会员卡 is ticked. If it is ticked but not verified, the id is empty.
// `checkout::credit` runs inside `settle` and asks its confirmations through the prompts.
void TfrmKXFGZ::ok() {
    checkout::CreditInput in;
    in.customerName = m_name->text();
    in.note = m_note->text();
    in.withCard = m_withCard->isChecked();
    in.cardId = in.withCard ? m_card->text() : QString();
    settle(QStringLiteral("顾客挂账"),
           [&] { return checkout::credit(m_ctx, m_group, in, confirmThroughPrompts(m_ctx)); });
}

// Maps Accepted to 1 and anything else to 0.
int ShowCreditDialog(AppContext &ctx, const checkout::Group &group, QWidget *parent) {
    TfrmKXFGZ dialog(ctx, group, parent);
    return modal::exec(dialog) == QDialog::Accepted ? 1 : 0;
}
