// The card recharge window, with its receipt.
#pragma once

#include "common/windowbase.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

// "卡充值": find a card by number or member name (Enter in the search box, or 查询(&Q) for the card
// picker), type the amount and the approver, confirm. With "打印充值小票" ticked the receipt is
// printed after the recharge is committed, as many copies as "充值打印页数" says.
class TfrmKCZOP : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmKCZOP(AppContext &ctx, QWidget *parent = nullptr);

    void lookupCard();     // Enter in the search box
    void queryClicked();   // 查询(&Q): the card picker under the search box
    void confirmClicked(); // 确认(&S)

protected:
    void placeOnFirstShow() override;
    void showEvent(QShowEvent *e) override;

private:
    void clearPanel();
    void clearSearch();

    QComboBox *m_field;
    QLineEdit *m_search, *m_approver;
    QLabel *m_cardId, *m_name, *m_type, *m_balance;
    QDoubleSpinBox *m_amount;
    QCheckBox *m_print;
};
