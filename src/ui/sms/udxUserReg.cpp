// The SMS account window: gateway, account and password, logged in before they are stored.
#include "sms/udxUserReg.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "sms/smsaccount.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The port box is editable and starts on the first of the known ports; the address box is filled
// later, in firstLoad, from the database.
TfrmdxUserReg::TfrmdxUserReg(AppContext &ctx, QWidget *parent) : WindowBase(ctx, parent) {
    setObjectName(QStringLiteral("TfrmdxUserReg"));
    setWindowTitle(QStringLiteral("用户注册"));

    auto *gateway = new QGroupBox(QStringLiteral("选择网关"), this);
    m_address = forms::comboBox(QStringLiteral("tcomboip"), gateway);
    m_address->setEditable(true);
    m_port = forms::comboBox(QStringLiteral("tcomboport"), gateway);
    m_port->setEditable(true);
    m_port->addItems(smsaccount::kPorts);
    m_port->setCurrentIndex(0);
    m_balanceUrl = forms::lineEdit(QStringLiteral("tedtBalanceUrl"), gateway);
    m_balanceUrl->setPlaceholderText(QStringLiteral("https://..."));
    m_tls = forms::checkBox(QStringLiteral("加密连接(TLS)"), QStringLiteral("tchkTls"), gateway);
    auto *g = new QGridLayout(gateway);
    forms::addRow(g, 0, 0, QStringLiteral("IP地址:"), m_address);
    forms::addRow(g, 1, 0, QStringLiteral("端口号:"), m_port);
    forms::addRow(g, 2, 0, QStringLiteral("余额查询地址:"), m_balanceUrl);
    // The TLS box sits in the field column with no label of its own.
    g->addWidget(m_tls, 3, 1);

    auto *account = new QGroupBox(QStringLiteral("账户身份"), this);
    m_user = forms::lineEdit(QStringLiteral("tsedtUsername"), account);
    m_password = forms::lineEdit(QStringLiteral("tsedtUserPwd"), account);
    m_password->setEchoMode(QLineEdit::Password);
    auto *a = new QGridLayout(account);
    forms::addRow(a, 0, 0, QStringLiteral("账号:"), m_user);
    forms::addRow(a, 1, 0, QStringLiteral("密码:"), m_password);

    auto *ok = forms::button(QStringLiteral("注册(&R)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("退出(&C)"), QStringLiteral("btnCancel"), this);
    connect(ok, &QPushButton::clicked, this, &TfrmdxUserReg::registerAccount);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *v = new QVBoxLayout(this);
    v->addWidget(gateway);
    v->addWidget(account);
    v->addLayout(forms::buttonRow({ok, cancel}));
    setMinimumWidth(380);
    forms::enterMovesFocus(this);
}

// Selects the last stored gateway address; with none, the index is -1 and the box starts empty.
// The balance address and TLS setting are shown whether or not an account is stored; address, port
// and user only when one is.
void TfrmdxUserReg::firstLoad() {
    const QStringList addresses = smsaccount::gatewayAddresses(m_ctx.database());
    m_address->addItems(addresses);
    m_address->setCurrentIndex(static_cast<int>(addresses.size()) - 1);
    const smsaccount::Shown s = smsaccount::shown(m_ctx.database());
    m_balanceUrl->setText(s.balanceUrl);
    m_tls->setChecked(s.tls);
    if (!s.stored)
        return;
    m_address->setCurrentText(s.address);
    m_port->setCurrentText(s.port);
    m_user->setText(s.user);
    // The password box is never filled; only its placeholder changes once an account exists.
    m_password->setPlaceholderText(QStringLiteral("不修改请留空"));
}

// The outcome is shown only if the guarded call ran, and the window is accepted only on success,
// which is what makes ShowSmsAccount return true.
void TfrmdxUserReg::registerAccount() {
    Outcome o;
    const bool ran = guard::run(m_ctx, windowTitle(), [&] {
        o = smsaccount::registerAccount(m_ctx, {m_address->currentText(), m_port->currentText(), m_user->text(),
                                                m_password->text(), m_balanceUrl->text(), m_tls->isChecked()});
    });
    if (ran && outcome::show(m_ctx, this, o))
        accept();
}

bool ShowSmsAccount(AppContext &ctx, QWidget *parent) {
    TfrmdxUserReg w(ctx, parent);
    return modal::exec(w) == QDialog::Accepted;
}
