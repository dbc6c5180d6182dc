// The operation log window: the whole log, export, print and clearing a range of days.
#pragma once

#include "common/ukyBase.h"

class QDateEdit;
class QToolButton;

// "操作日志": OpLog on the list window frame (kind "CXCZLOGGL"). "修改" exports; the date range
// beside the toolbar only says which days "清除(&D)" removes, the list always shows every row.
class TfrmCZLogGL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit TfrmCZLogGL(AppContext &ctx, QWidget *parent = nullptr);

    void refresh() override;
    void modifyClicked() override; // 导出
    void clearClicked();           // 清除(&D)
    QString exportPath() const;

protected:
    void firstLoad() override;

private:
    QDateEdit *m_from;
    QDateEdit *m_to;
    QToolButton *m_clear;
};
