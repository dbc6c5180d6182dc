// The recharge query window: card openings and recharges in a date range.
#pragma once

#include "common/querywindow.h"

class QLineEdit;

// "卡充值查询": card openings and recharges in a date range.
class Tfrmcx_kczxx : public QueryWindow {
    Q_OBJECT
public:
    explicit Tfrmcx_kczxx(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void runQuery() override;

private:
    QLineEdit *m_card, *m_operator, *m_name, *m_amount;
};
