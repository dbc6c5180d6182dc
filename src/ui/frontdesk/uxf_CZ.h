// "冲账处理": settled bills of a period, and reversing one entered in error.
#pragma once

#include "common/windowbase.h"

class DataGrid;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Tfrmxf_CZ : public WindowBase {
    Q_OBJECT
public:
    explicit Tfrmxf_CZ(AppContext &ctx, QWidget *parent = nullptr);

    void query();   // 查询(&Q)
    void select();  // the member and the lines of the bill under the cursor
    void reverse(); // 冲账(&S)

protected:
    void firstLoad() override;

private:
    QLineEdit *m_card, *m_name, *m_operator, *m_bill;
    QDateEdit *m_from, *m_to;
    QPushButton *m_query, *m_reverse, *m_cancel;
    DataGrid *m_bills, *m_lines;
    QGroupBox *m_member, *m_linesBox;
    QLabel *m_hykh, *m_hyxm, *m_points, *m_balance, *m_spent, *m_kind;
};

void ShowReversal(AppContext &ctx, QWidget *parent);
