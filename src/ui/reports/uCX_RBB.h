// The daily takings report: one day's item lines, categories and settlement states.
#pragma once

#include "common/querywindow.h"

class QCheckBox;
class QDateEdit;
class QStackedWidget;

// "日营业额统计报表": three tabs, each with its own day, "查询(&Q)" and export and print.
class TfrmCX_RBB : public QueryWindow {
    Q_OBJECT
public:
    explicit TfrmCX_RBB(AppContext &ctx, QWidget *parent = nullptr);

    enum Tab { Lines = 0, Categories = 1, States = 2 };
    void queryTab(int tab); // a tab's own "查询(&Q)"

protected:
    void runQuery() override; // every tab, as on showing
    void prepareFirstShow() override;

private:
    void runTab(int tab);
    QDateEdit *m_day[3];
    QCheckBox *m_withOpen[2];
    QStackedWidget *m_stack;
};
