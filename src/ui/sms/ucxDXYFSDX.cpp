// The sent-SMS query.
#include "sms/ucxDXYFSDX.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "sms/smssend.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
// Makes a date picker with a calendar popup and yyyy-MM-dd display. The object name is used for
// lookup and the accessible name for screen readers.
QDateEdit *dateEdit(const QString &objectName, const QString &accessible, QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(objectName);
    d->setAccessibleName(accessible);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
} // namespace

// Enter in the name, mobile or address box runs the query. The time box and the two dates are not
// connected, so changing them does nothing until the next query.
TfrmcxDXYFSDX::TfrmcxDXYFSDX(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("已发送短信查询"), {QStringLiteral("已 发 送 短 信 查 询  ")},
                  QStringLiteral("cxdxfsdx_data.xls"), parent),
      m_name(forms::lineEdit(QStringLiteral("fedtXM"), this)),
      m_mobile(forms::lineEdit(QStringLiteral("fedtSJ"), this)),
      m_address(forms::lineEdit(QStringLiteral("fedtDZ"), this)),
      m_byTime(forms::checkBox(QStringLiteral("发送时间:"), QStringLiteral("chkFSSJ"), this)),
      m_from(dateEdit(QStringLiteral("dp1"), QStringLiteral("发送时间从"), this)),
      m_to(dateEdit(QStringLiteral("dp2"), QStringLiteral("发送时间到"), this)) {
    setObjectName(QStringLiteral("TfrmcxDXYFSDX"));
    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("会员姓名:"), m_name);
    forms::addRow(g, 0, 1, QStringLiteral("手    机:"), m_mobile);
    forms::addRow(g, 0, 2, QStringLiteral("地    址:"), m_address);
    auto *dates = new QHBoxLayout;
    dates->addWidget(m_byTime);
    dates->addWidget(m_from);
    dates->addWidget(forms::label(QStringLiteral("到:"), m_to, this));
    dates->addWidget(m_to);
    // The date row spans six grid columns, so it is not squeezed into the first label-and-editor
    // pair.
    g->addLayout(dates, 1, 0, 1, 6, Qt::AlignLeft);
    for (QLineEdit *e : {m_name, m_mobile, m_address})
        runsQueryOnEnter(e);

    grid()->gridModel()->setColumns({
        {QStringLiteral("会员姓名"), QStringLiteral("custname")},
        {QStringLiteral("性别"), QStringLiteral("Sex")},
        {QStringLiteral("手机"), QStringLiteral("mobileNum")},
        {QStringLiteral("发送时间"), QStringLiteral("sendtime")},
        {QStringLiteral("发送内容"), QStringLiteral("sendcontent")},
        {QStringLiteral("地址"), QStringLiteral("Addr")},
    });
}

// With an invalid client area the window keeps its default size and place. Otherwise it is never
// smaller than its minimum. For example, an area of 600x400 with a minimum of 760x520 gives
// 760x520, placed at the area's top-left corner.
void TfrmcxDXYFSDX::placeOnFirstShow() {
    // Maximised: the whole working area of the main window.
    const QRect area = m_ctx.clientArea;
    if (!area.isValid())
        return;
    resize(area.size().expandedTo(minimumSize()));
    move(area.topLeft());
}

// Both ends start on the day the window opens, so ticking "发送时间:" alone narrows the search to that
// day's date range.
void TfrmcxDXYFSDX::prepareFirstShow() {
    const QDate today = m_ctx.clock->now().date();
    m_from->setDate(today);
    m_to->setDate(today);
}

// Every control is copied into SentFilter, including the dates when the box is unticked.
// sentMessages decides whether the dates are used, and its rows replace the grid.
void TfrmcxDXYFSDX::runQuery() {
    smssend::SentFilter f;
    f.name = m_name->text();
    f.mobile = m_mobile->text();
    f.address = m_address->text();
    f.byTime = m_byTime->isChecked();
    f.from = m_from->date();
    f.to = m_to->date();
    grid()->gridModel()->setRows(smssend::sentMessages(m_ctx.database(), f));
}
