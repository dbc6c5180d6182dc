// SPDX-License-Identifier: GPL-3.0-or-later
// The shift handover query window.
#include "reports/uCX_JBXX.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "reports/reportforms.h"
#include "reports/salesqueries.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

// Instead of addDateRange, this window builds its own date and time edits, so each end of the
// range carries a time of day as well as a date.
TfrmCX_JBXX::TfrmCX_JBXX(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("交班信息查询"),
                  {QStringLiteral("员 工 交 班 信 息 报 表  "), QString(17, QLatin1Char(' '))},
                  QStringLiteral("hycxjb_data.xls"), parent) {
    setObjectName(QStringLiteral("TfrmCX_JBXX"));
    m_number = forms::lineEdit(QStringLiteral("fedtBH"), this);
    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    m_fromDate = reportforms::dateEdit(QStringLiteral("dpfrom"), this);
    m_fromTime = reportforms::timeEdit(QStringLiteral("dpfrom2"), this);
    m_toDate = reportforms::dateEdit(QStringLiteral("dpto"), this);
    m_toTime = reportforms::timeEdit(QStringLiteral("dpto2"), this);
    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("员工编号:"), m_number);
    forms::addRow(g, 0, 1, QStringLiteral("员工姓名:"), m_name);
    // The two ends of the range, each a date and a time, on one line under the two edits.
    auto *range = new QHBoxLayout;
    range->addWidget(m_fromDate);
    range->addWidget(m_fromTime);
    range->addSpacing(12);
    range->addWidget(forms::label(QStringLiteral("到:"), m_toDate, this));
    range->addWidget(m_toDate);
    range->addWidget(m_toTime);
    range->addStretch();
    // The caption sits at row 1, column 0, right-aligned, and the range row spans columns 1 to 3
    // beside it.
    g->addWidget(forms::label(QStringLiteral("交班时间:"), m_fromDate, this), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    g->addLayout(range, 1, 1, 1, 3);
    // Only the number and name edits run the query on Enter; changing the dates or times does not.
    for (QLineEdit *e : {m_number, m_name})
        runsQueryOnEnter(e);

    GridModel *model = grid()->gridModel();
    QVector<GridColumn> columns{
        {QStringLiteral("交班员工号"), QStringLiteral("jbuserid")},
        {QStringLiteral("交班员工名"), QStringLiteral("jbusername")},
        {QStringLiteral("交班时间"), QStringLiteral("jbsj")},
    };
    // Ten payment columns, with titles read as UTF-8 and field names as Latin-1. The loop appends
    // each one after the three identity columns as a Money column with the trailing flag set.
    const QList<std::pair<const char *, const char *>> money{
        {"交班金额", "jb_cje"},  {"上交金额", "jb_sjje"},    {"下放金额", "jb_xfje"},  {"现金金额", "jb_xjje"},
        {"挂账金额", "jb_gzje"}, {"免单金额", "jb_mdje"},    {"会员卡金额", "jb_kje"}, {"信用卡金额", "jb_xykje"},
        {"支票金额", "jb_zpje"}, {"代金券金额", "jb_djqje"},
    };
    for (const auto &[title, field] : money)
        columns.push_back({QString::fromUtf8(title), QString::fromLatin1(field), GridColumn::Money, true});
    model->setColumns(columns);
    model->setFooter(true);
}

// The dates come from the context clock, so that clock decides what today is.
void TfrmCX_JBXX::prepareFirstShow() {
    reportforms::fillClientArea(this, m_ctx.clientArea);
    const QDate today = m_ctx.clock->now().date();
    // The default range runs from 00:00:00 seven days back to 23:59:59 today; if today is the
    // 10th, it covers the 3rd through the whole of the 10th.
    m_fromDate->setDate(today.addDays(-7));
    m_fromTime->setTime(QTime(0, 0, 0));
    m_toDate->setDate(today);
    m_toTime->setTime(QTime(23, 59, 59));
}

void TfrmCX_JBXX::runQuery() {
    // Each date is joined with its time into a QDateTime, and the filter takes number, name, start
    // and end in that order.
    grid()->gridModel()->setRows(salesqueries::handovers(
        m_ctx.database(), {m_number->text(), m_name->text(), QDateTime(m_fromDate->date(), m_fromTime->time()),
                           QDateTime(m_toDate->date(), m_toTime->time())}));
}
