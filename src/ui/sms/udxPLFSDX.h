// The bulk SMS window: one text to every member a card query selects.
#pragma once

#include "common/windowbase.h"
#include "sms/smssendview.h"

#include <memory>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// "发送短信": the search group "查询条件" (field, value or comparison and number), the member grid,
// the text "短信内容" and 发送(&S), 短信模板(&X), 退出(&C). Opens maximised over the working area.
class TfrmdxPLFSDX : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmdxPLFSDX(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmdxPLFSDX() override;

    void query();           // 查询(&Q), Enter in a value box
    void fieldChanged();    // the field list: the boxes it needs
    void templateClicked(); // 短信模板(&X)
    void sendClicked();     // 发送(&S)
    DataGrid *grid() const { return m_grid; }

protected:
    void firstLoad() override;
    void placeOnFirstShow() override;

private:
    void showRows(const smssend::MemberFilter &f);

    QComboBox *m_field, *m_op;
    QLineEdit *m_value, *m_value2;
    DataGrid *m_grid;
    QPlainTextEdit *m_text;
    std::unique_ptr<smsview::ScheduleControls> m_schedule;
};

void ShowBulkSms(AppContext &ctx, QWidget *parent);
