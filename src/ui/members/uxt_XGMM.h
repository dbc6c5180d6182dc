// The password dialog: a card's password ("VIPMM") or the logged-in operator's own ("YHMM").
#pragma once

#include <QDialog>

class AppContext;
class QLabel;
class QLineEdit;

// "修改卡密码" / "修改用户密码". The stored password is never shown: every box starts empty
// except the operator's id in mode "YHMM".
class Tfrmxt_XGMM : public QDialog {
    Q_OBJECT
public:
    Tfrmxt_XGMM(AppContext &ctx, const QString &mode, QWidget *parent = nullptr);
    void save(); // 确定(&S)
    bool cardMode() const { return m_card; }

private:
    AppContext &m_ctx;
    bool m_card;
    QLineEdit *m_no, *m_old, *m_new, *m_confirm;
};

// The entry the back-office tiles use: opens the dialog modally in the mode ("VIPMM" or "YHMM")
// and returns its modal result (Accepted after a change).
int ShowPasswordDialog(AppContext &ctx, const QString &mode, QWidget *parent = nullptr);
