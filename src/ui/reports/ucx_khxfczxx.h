// SPDX-License-Identifier: GPL-3.0-or-later
// The reversed-bills query window.
#pragma once

#include "common/querywindow.h"

class QComboBox;
class QDateEdit;
class QLineEdit;

// "客户冲账查询": reversed bills in a range of reversal dates.
class Tfrmcx_khxfczxx : public QueryWindow {
    Q_OBJECT
public:
    explicit Tfrmcx_khxfczxx(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void runQuery() override;
    void prepareFirstShow() override;

private:
    QDateEdit *m_from, *m_to;
    QLineEdit *m_bill, *m_value;
    QComboBox *m_field;
};
