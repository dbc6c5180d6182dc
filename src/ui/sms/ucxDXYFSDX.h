// The sent-SMS query.
#pragma once

#include "common/querywindow.h"

class QCheckBox;
class QDateEdit;
class QLineEdit;

// "已发送短信查询": sent messages by name, mobile, address and, when "发送时间:" is ticked, by the
// days between the two dates. Opens maximised over the working area.
class TfrmcxDXYFSDX : public QueryWindow {
    Q_OBJECT
public:
    explicit TfrmcxDXYFSDX(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void runQuery() override;
    void prepareFirstShow() override;
    void placeOnFirstShow() override;

private:
    QLineEdit *m_name, *m_mobile, *m_address;
    QCheckBox *m_byTime;
    QDateEdit *m_from, *m_to;
};
