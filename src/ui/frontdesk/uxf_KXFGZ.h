// "顾客挂账": the group's amount becomes the debt of a named customer, maybe on a member card.
#pragma once

#include "frontdesk/settledialog.h"

class QCheckBox;
class QLineEdit;

class TfrmKXFGZ : public SettleDialog {
    Q_OBJECT
public:
    TfrmKXFGZ(AppContext &ctx, const checkout::Group &group, QWidget *parent = nullptr);
    void ok() override;
    void verifyCard(); // btnQry "验证"

private:
    QLineEdit *m_name, *m_note, *m_card;
    QCheckBox *m_withCard;
    QPushButton *m_verify;
};

// 1 when the debt was written, else 0.
int ShowCreditDialog(AppContext &ctx, const checkout::Group &group, QWidget *parent);
