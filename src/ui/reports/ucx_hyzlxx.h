// The member query window: members with their cards, filling the working area.
#pragma once

#include "common/querywindow.h"

class QLineEdit;

// "会员信息查询": members with their cards.
class Tfrmcx_hyzlxx : public QueryWindow {
    Q_OBJECT
public:
    explicit Tfrmcx_hyzlxx(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void runQuery() override;
    void prepareFirstShow() override;

private:
    QLineEdit *m_card, *m_name, *m_hobby, *m_address;
};
