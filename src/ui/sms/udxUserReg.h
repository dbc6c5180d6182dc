// The SMS account window: gateway, account and password, logged in before they are stored.
#pragma once

#include "common/windowbase.h"
#include "sms/smsaccountopen.h" // ShowSmsAccount opens this window

class QCheckBox;
class QComboBox;
class QLineEdit;

// "用户注册". The stored password is never shown: an empty password box keeps it.
class TfrmdxUserReg : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmdxUserReg(AppContext &ctx, QWidget *parent = nullptr);
    void registerAccount(); // 注册(&R)

protected:
    void firstLoad() override;

private:
    QComboBox *m_address, *m_port;
    QLineEdit *m_user, *m_password, *m_balanceUrl;
    QCheckBox *m_tls;
};
