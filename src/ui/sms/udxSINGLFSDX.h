// The single-send window: SMS to numbers typed in or imported from a workbook.
#pragma once

#include "common/windowbase.h"
#include "sms/smssendview.h"

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

// "单次发送短信": the numbers in lstSJ (手机号, 姓名), the text in memoRL. After a send only the
// numbers the gateway did not send stay in the list.
class TfrmdxSINGLFSDX : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmdxSINGLFSDX(AppContext &ctx, QWidget *parent = nullptr);
    ~TfrmdxSINGLFSDX() override;

    void addClicked();      // 增加(&A)
    void importClicked();   // 导入手机(&I)
    void deleteClicked();   // 删除(&D)
    void templateClicked(); // 短信模板(&T)
    void sendClicked();     // 发送(&S)
    QVector<smssend::Recipient> numbers() const;

protected:
    void firstLoad() override;

private:
    void setNumbers(const QVector<smssend::Recipient> &list);

    QLineEdit *m_number;
    QTreeWidget *m_list;
    QPlainTextEdit *m_text;
    std::unique_ptr<smsview::ScheduleControls> m_schedule;
};

void ShowSingleSms(AppContext &ctx, QWidget *parent);
