// What the two send windows share: the scheduled-send controls and how a send's result is shown.
#pragma once

#include "sms/smssend.h"

#include <QString>

class AppContext;
class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QTimeEdit;
class QWidget;

namespace smsview {

// "定时发送" with its date and time pickers, disabled until the box is ticked.
struct ScheduleControls {
    QCheckBox *box;
    QDateEdit *date;
    QTimeEdit *time;
    QHBoxLayout *row;

    ScheduleControls(const QString &caption, QWidget *parent);
    void setNow(const QDateTime &now); // both pickers, as the window is shown
    smssend::Schedule schedule() const;
};

// Shows what came of a send, in order: the notices, the refusal or result, for a missing account
// the account window (only for an operator who may register it; the others are told whom to ask),
// and a failure to record the messages that went out.
void showResult(AppContext &ctx, QWidget *window, const smssend::SendResult &r);

// The message for an operator who may not register the SMS account.
QString askManagerText();

} // namespace smsview
