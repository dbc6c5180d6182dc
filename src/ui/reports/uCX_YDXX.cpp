// SPDX-License-Identifier: GPL-3.0-or-later
// The reservation query window.
#include "reports/uCX_YDXX.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "reports/reportforms.h"
#include "reports/salesqueries.h"

#include <QGridLayout>
#include <QLineEdit>

TfrmCX_YDXX::TfrmCX_YDXX(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("预定信息查询"),
                  {QStringLiteral("预 定 信 息 查 询 表  "), QString(20, QLatin1Char(' '))},
                  QStringLiteral("hycxydxx_data.xls"), parent) {
    setObjectName(QStringLiteral("TfrmCX_YDXX"));
    m_number = forms::lineEdit(QStringLiteral("fedtYDBH"), this);
    m_name = forms::lineEdit(QStringLiteral("fedtYDR"), this);
    m_phone = forms::lineEdit(QStringLiteral("fedtLXDH"), this);
    m_mobile = forms::lineEdit(QStringLiteral("fedtLXSJ"), this);
    m_bookedBy = forms::lineEdit(QStringLiteral("fedtCZY"), this);
    m_handledBy = forms::lineEdit(QStringLiteral("fedtCZY2"), this);
    // The date edits are created here and placed as ordinary rows rather than through
    // addDateRange, so their defaults are set in prepareFirstShow.
    m_from = reportforms::dateEdit(QStringLiteral("dpfrom"), this);
    m_to = reportforms::dateEdit(QStringLiteral("dpto"), this);
    QGridLayout *g = filterLayout();
    // Fields fill two rows of four: identity and contacts on row 0, and the two operators and the
    // date range on row 1.
    forms::addRow(g, 0, 0, QStringLiteral("预定编号:"), m_number);
    forms::addRow(g, 0, 1, QStringLiteral("预定人名:"), m_name);
    forms::addRow(g, 0, 2, QStringLiteral("联系电话:"), m_phone);
    forms::addRow(g, 0, 3, QStringLiteral("联系手机:"), m_mobile);
    forms::addRow(g, 1, 0, QStringLiteral("预定操作员:"), m_bookedBy);
    forms::addRow(g, 1, 1, QStringLiteral("处理操作员:"), m_handledBy);
    forms::addRow(g, 1, 2, QStringLiteral("开始时间:"), m_from);
    forms::addRow(g, 1, 3, QStringLiteral("结束时间:"), m_to);
    // All six text edits run the query on Enter; the date edits do not.
    for (QLineEdit *e : {m_number, m_name, m_phone, m_mobile, m_bookedBy, m_handledBy})
        runsQueryOnEnter(e);

    // The delay and status columns are Integer columns without the trailing flag, and this window
    // never calls setFooter on its model.
    grid()->gridModel()->setColumns({
        {QStringLiteral("预定编号"), QStringLiteral("ydbh")},
        {QStringLiteral("预定人"), QStringLiteral("ydr")},
        {QStringLiteral("预定日期"), QStringLiteral("ydrq")},
        {QStringLiteral("预定时间"), QStringLiteral("ydsj")},
        {QStringLiteral("延时(分)"), QStringLiteral("yqsj"), GridColumn::Integer},
        {QStringLiteral("当前状态"), QStringLiteral("ydzt"), GridColumn::Integer},
        {QStringLiteral("联系电话"), QStringLiteral("lxdh")},
        {QStringLiteral("联系手机"), QStringLiteral("lxsj")},
        {QStringLiteral("房间编号"), QStringLiteral("fjbh")},
        {QStringLiteral("手牌编号"), QStringLiteral("spbh")},
        {QStringLiteral("预定操作员"), QStringLiteral("czyid")},
        {QStringLiteral("处理操作员"), QStringLiteral("czyid2")},
        {QStringLiteral("预定说明"), QStringLiteral("ydsm")},
    });
}

// Today comes from the context clock.
void TfrmCX_YDXX::prepareFirstShow() {
    reportforms::fillClientArea(this, m_ctx.clientArea);
    const QDate today = m_ctx.clock->now().date();
    // The default range is the last 30 days through today: if today is the 31st, the start is the
    // 1st.
    m_from->setDate(today.addDays(-30));
    m_to->setDate(today);
}

void TfrmCX_YDXX::runQuery() {
    // The filter follows the on-screen reading order: number, name, phone, mobile, booking
    // operator, handling operator, from, to. The six texts are all strings, so a misplaced one
    // still compiles.
    grid()->gridModel()->setRows(salesqueries::reservations(
        m_ctx.database(), {m_number->text(), m_name->text(), m_phone->text(), m_mobile->text(), m_bookedBy->text(),
                           m_handledBy->text(), m_from->date(), m_to->date()}));
}
