// The SMS balance window.
#include "sms/udxKHYECX.h"

#include "common/forms.h"
#include "sms/smsaccount.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The read-only box shows "0.00" until firstLoad puts the real balance in. "退出(&C)" closes with
// reject.
TfrmdxKHYECX::TfrmdxKHYECX(AppContext &ctx, QWidget *parent) : WindowBase(ctx, parent) {
    setObjectName(QStringLiteral("TfrmdxKHYECX"));
    setWindowTitle(QStringLiteral("用户余额查询"));
    setLoadCaption(QStringLiteral("查询短信余额"));
    m_balance = forms::lineEdit(QStringLiteral("tsedtYE"), this);
    m_balance->setReadOnly(true);
    m_balance->setText(QStringLiteral("0.00"));
    auto *close = forms::button(QStringLiteral("退出(&C)"), QStringLiteral("btnCancel"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *g = new QGridLayout;
    forms::addRow(g, 0, 0, QStringLiteral("用户帐户余额为："), m_balance);
    auto *v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(forms::buttonRow({close}));
    setMinimumWidth(300);
}

// The balance is asked for once, when firstLoad runs, and the text from balanceText is shown as it
// is. Seeing a new balance means opening the window again.
void TfrmdxKHYECX::firstLoad() {
    m_balance->setText(smsaccount::balanceText(m_ctx));
}
