// The card balance query window: balances, points and spending, low balances in red.
#pragma once

#include "common/querywindow.h"

class QComboBox;
class QLineEdit;
class QWidget;

// "卡余额查询": cards with their balance, points and spending, filtered on one chosen field;
// cards below the low-balance threshold are shown in red.
class Tfrmcx_kyecx : public QueryWindow {
    Q_OBJECT
public:
    explicit Tfrmcx_kyecx(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void runQuery() override;
    void prepareFirstShow() override;

private:
    void fieldChanged(int index);
    QComboBox *m_field;
    QLineEdit *m_value;
    QWidget *m_panel;
    QComboBox *m_op;
    QLineEdit *m_value2;
};

// Opens the card balance query modally (back-office tile and the front desk's card query).
void ShowCardBalanceQuery(AppContext &ctx, QWidget *parent);
