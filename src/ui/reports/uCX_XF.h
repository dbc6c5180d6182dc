// SPDX-License-Identifier: GPL-3.0-or-later
// The financial report window: bill lines of a period, and the takings per settlement day.
#pragma once

#include "common/querywindow.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QWidget;

// "财务报表": the detail tab and the statistics tab, each with its own filters.
class TfrmCX_XF : public QueryWindow {
    Q_OBJECT
public:
    explicit TfrmCX_XF(AppContext &ctx, QWidget *parent = nullptr);

    void exportData() override;
    void queryDetail();     // "查询(&Q)" of the detail tab
    void queryStatistics(); // "查询(&Q)" of the statistics tab

protected:
    void runQuery() override;
    void prepareFirstShow() override;

private:
    void runDetail();
    void runStatistics();
    void tabChanged(int index);

    QWidget *m_detailFilters, *m_statFilters;
    QDateEdit *m_dp1, *m_dp2, *m_dp3, *m_dp4;
    QLineEdit *m_item, *m_staff, *m_bill, *m_settler;
    QCheckBox *m_states[5];
};
