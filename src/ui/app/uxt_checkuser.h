// The operator check dialogs: administrator password, or an operator with a given permission.
#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;

// "用户校验": the administrator prompt (Tfrmxt_checkuser) and the permission prompt
// (Tfrmxt_checkuser2) share their controls.
class CheckUserBase : public QDialog {
    Q_OBJECT
public:
    bool verified() const { return m_verified; }
    QLineEdit *idEdit() const { return m_id; }
    QLineEdit *passwordEdit() const { return m_pwd; }
    virtual void ok() = 0; // btnOk

protected:
    CheckUserBase(AppContext &ctx, QWidget *parent);
    void showEvent(QShowEvent *e) override;
    AppContext &m_ctx;
    QLineEdit *m_id;
    QLineEdit *m_pwd;
    bool m_verified = false;
};

class Tfrmxt_checkuser : public CheckUserBase {
    Q_OBJECT
public:
    explicit Tfrmxt_checkuser(AppContext &ctx, QWidget *parent = nullptr);
    void ok() override;
};

class Tfrmxt_checkuser2 : public CheckUserBase {
    Q_OBJECT
public:
    Tfrmxt_checkuser2(AppContext &ctx, int requiredCode, QWidget *parent = nullptr);
    void ok() override;
    QString verifiedUser() const { return m_verifiedUser; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    int m_code;
    QString m_verifiedUser;
};

// Asks for admin's password; true when it was given.
bool CheckAdmin(AppContext &ctx, QWidget *parent = nullptr);
