// The card password reset window: one card or every card back to the initial password.
#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;
class QRadioButton;

// "密码初始化": the page "卡密码初始化" with the choice of one card ("单个卡号") or all cards
// ("所有卡号") and the initial password in force, shown read-only.
class Tfrmxt_mmcsh : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxt_mmcsh(AppContext &ctx, QWidget *parent = nullptr);
    void confirmClicked(); // 确定(&S)

protected:
    void showEvent(QShowEvent *e) override;

private:
    void choiceChanged();
    AppContext &m_ctx;
    QRadioButton *m_one, *m_all;
    QLineEdit *m_card, *m_initial;
};
