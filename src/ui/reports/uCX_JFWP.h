// The gift exchange query window: gifts exchanged for points in a date range.
#pragma once

#include "common/querywindow.h"

class QLineEdit;

// "礼品兑换查询": gifts exchanged for points in a date range.
class TfrmCX_JFWP : public QueryWindow {
    Q_OBJECT
public:
    explicit TfrmCX_JFWP(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void runQuery() override;

private:
    QLineEdit *m_card, *m_gift, *m_operator, *m_name;
};
