// "卡验证": a member card's password checked before the card pays or takes a debt.
#pragma once

#include "app/refusal.h"

#include <QDialog>

class AppContext;
class QLineEdit;
class QPushButton;

// The card number and the masked password with 确定 and 取消, shared by both card checks.
class CardCheckDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit *cardEdit() const { return m_card; }
    QLineEdit *passwordEdit() const { return m_password; }
    virtual void ok() = 0; // 确定(&O)

protected:
    CardCheckDialog(AppContext &ctx, QWidget *parent);
    // Checks the card and the password typed; shows a refusal and returns false.
    bool check(bool inUseOnly);

    AppContext &m_ctx;
    QLineEdit *m_card;
    QLineEdit *m_password;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// VerifyCard: the card is given by the caller; in the mode "CheckCard" only the password is typed.
class TfrmVipKCheck : public CardCheckDialog {
    Q_OBJECT
public:
    TfrmVipKCheck(AppContext &ctx, const QString &mode, const QString &card, QWidget *parent = nullptr);
    void ok() override;

private:
    bool m_cardFixed;
};

// 1 when the card's password was typed correctly, else another value (the dialog told why).
int VerifyCard(AppContext &ctx, const QString &mode, const QString &card, QWidget *parent);
