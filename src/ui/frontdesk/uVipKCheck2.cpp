// "卡验证" for a debt charged to a member card: the card and its password are both typed.
#include "frontdesk/uVipKCheck2.h"

#include "common/forms.h"
#include "common/modal.h"

#include <QLineEdit>
#include <QPushButton>

TfrmVipKCheck2::TfrmVipKCheck2(AppContext &ctx, QWidget *parent) : CardCheckDialog(ctx, parent) {
    setObjectName(QStringLiteral("TfrmVipKCheck2"));
    forms::enterMovesFocus(this, {{m_card, m_password}, m_ok});
    m_card->setFocus();
}

void TfrmVipKCheck2::ok() {
    m_verified.clear();
    // Only a card in use can take a debt.
    if (!check(true))
        return;
    m_verified = m_card->text();
    accept();
}

int VerifyCard2(AppContext &ctx, QString &card, QWidget *parent) {
    // Both fields start empty: the card is typed here.
    TfrmVipKCheck2 dialog(ctx, parent);
    const int result = modal::exec(dialog);
    card = result == QDialog::Accepted ? dialog.verifiedCard() : QString();
    return result;
}
