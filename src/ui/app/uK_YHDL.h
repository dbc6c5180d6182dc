// The login dialog: the operator picks an account and types the password.
#pragma once

#include <QDialog>

class AppContext;
class QComboBox;
class QLineEdit;
class QPushButton;

// The login dialog "系统登录".
class TfrmK_YHDL : public QDialog {
    Q_OBJECT
public:
    explicit TfrmK_YHDL(AppContext &ctx, QWidget *parent = nullptr);

    void confirm(); // ImgOk

protected:
    void showEvent(QShowEvent *e) override;

private:
    AppContext &m_ctx;
    QComboBox *m_account;
    QLineEdit *m_password;
};

// Shows the login dialog; true after a successful login.
bool ShowLogin(AppContext &ctx, QWidget *parent = nullptr);
