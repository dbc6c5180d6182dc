// SPDX-License-Identifier: GPL-3.0-or-later
// The shift handover query window.
#pragma once

#include "common/querywindow.h"

class QDateEdit;
class QLineEdit;
class QTimeEdit;

// "交班信息查询": handovers between two instants, filling the working area.
class TfrmCX_JBXX : public QueryWindow {
    Q_OBJECT
public:
    explicit TfrmCX_JBXX(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void runQuery() override;
    void prepareFirstShow() override;

private:
    QLineEdit *m_number, *m_name;
    QDateEdit *m_fromDate, *m_toDate;
    QTimeEdit *m_fromTime, *m_toTime;
};
