// What the two send windows share: the scheduled-send controls and how a send's result is shown.
#include "sms/smssendview.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/outcomeview.h"
#include "sms/smsaccountopen.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QTimeEdit>

namespace smsview {

// Builds the tick box, the date and time pickers, and a QHBoxLayout that holds all three. The row
// has no parent, so the caller must add it to a layout, which then owns it. The pickers start
// disabled and follow toggled, so ticking the box from code enables them too.
ScheduleControls::ScheduleControls(const QString &caption, QWidget *parent)
    : box(forms::checkBox(caption, QStringLiteral("chkDSFS"), parent)), date(new QDateEdit(parent)),
      time(new QTimeEdit(parent)), row(new QHBoxLayout) {
    date->setObjectName(QStringLiteral("dtpDate"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    date->setAccessibleName(QStringLiteral("发送日期"));
    time->setObjectName(QStringLiteral("dtpTime"));
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    time->setAccessibleName(QStringLiteral("发送时间"));
    date->setEnabled(false);
    time->setEnabled(false);
    QObject::connect(box, &QCheckBox::toggled, date, &QWidget::setEnabled);
    QObject::connect(box, &QCheckBox::toggled, time, &QWidget::setEnabled);
    row->addWidget(box);
    row->addWidget(date);
    row->addWidget(time);
}

// Fills both pickers from one QDateTime, so the date and time describe the same moment.
void ScheduleControls::setNow(const QDateTime &now) {
    date->setDate(now.date());
    time->setTime(now.time());
}

// The date and time are returned even when the box is unticked. Only the first member says whether
// sending is scheduled.
smssend::Schedule ScheduleControls::schedule() const {
    return {box->isChecked(), date->date(), time->time()};
}

QString askManagerText() {
    return QStringLiteral("请联系经理注册短信账户!");
}

// Moving the focus only happens for a successful outcome that names a focus target. The record
// failure is shown last, and only when it is not ok.
void showResult(AppContext &ctx, QWidget *window, const smssend::SendResult &r) {
    for (const Outcome &n : r.notices)
        outcome::show(ctx, window, n);
    outcome::show(ctx, window, r.outcome);
    if (r.outcome.ok && !r.outcome.focus.isEmpty())
        outcome::focus(window, r.outcome.focus);
    // Only an operator holding kAccountPurview gets the account window. Any other operator sees
    // askManagerText.
    if (r.accountNeeded) {
        if (ctx.HasPermission(smssend::kAccountPurview))
            ShowSmsAccount(ctx, window);
        else
            ctx.prompts->info(askManagerText());
    }
    if (!r.recordFailure.ok)
        outcome::show(ctx, window, r.recordFailure);
}

} // namespace smsview
