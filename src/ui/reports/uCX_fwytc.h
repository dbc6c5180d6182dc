// The attendant commission report: stored commissions by line, per attendant and per day.
#pragma once

#include "common/querywindow.h"

class QCheckBox;
class QDateEdit;
class QRadioButton;
class QStackedWidget;

// "服务员提成查询": three tabs, each with its own filters, "查询(&Q)", export and print.
class TfrmCX_fwytc : public QueryWindow {
    Q_OBJECT
public:
    explicit TfrmCX_fwytc(AppContext &ctx, QWidget *parent = nullptr);

    enum Tab { Lines = 0, PerAttendant = 1, PerDay = 2 };
    void queryTab(int tab); // a tab's own "查询(&Q)"

protected:
    void runQuery() override; // every tab, as on showing
    void prepareFirstShow() override;

private:
    void runTab(int tab);
    QWidget *page(int tab, QGridLayout *&layout);
    QDateEdit *m_from[3], *m_to[3];
    QLineEdit *m_item, *m_operator, *m_bill, *m_attendant[3];
    QCheckBox *m_states[5];
    QRadioButton *m_method[3];
    QStackedWidget *m_stack;
};
