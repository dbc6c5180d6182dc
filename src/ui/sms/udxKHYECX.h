// The SMS balance window.
#pragma once

#include "common/windowbase.h"

class QLineEdit;

// "用户余额查询": the gateway's balance, asked once on show.
class TfrmdxKHYECX : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmdxKHYECX(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void firstLoad() override;

private:
    QLineEdit *m_balance;
};
