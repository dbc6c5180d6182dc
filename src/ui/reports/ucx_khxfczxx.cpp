// SPDX-License-Identifier: GPL-3.0-or-later
// The reversed-bills query window.
#include "reports/ucx_khxfczxx.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/outcomeview.h"
#include "reports/reportforms.h"
#include "reports/salesqueries.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

// Builds a date range, a bill-number filter and a field chooser paired with a value box. The
// chooser's captions come from salesqueries, and a footer totals the amount and points columns.
Tfrmcx_khxfczxx::Tfrmcx_khxfczxx(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("客户冲账查询"),
                  {QStringLiteral("客 户 冲 账 报 表  "), QString(14, QLatin1Char(' '))},
                  QStringLiteral("hycxkhczxx_data.xls"), parent) {
    setObjectName(QStringLiteral("Tfrmcx_khxfczxx"));
    m_from = reportforms::dateEdit(QStringLiteral("dpfrom"), this);
    m_to = reportforms::dateEdit(QStringLiteral("dpto"), this);
    m_bill = forms::lineEdit(QStringLiteral("fedtdjh"), this);
    m_field = forms::comboBox(QStringLiteral("comboLX"), this);
    // runQuery sends the chooser's index, not its caption, so the order of these captions has to
    // match the order reversedBillsQuery reads by index.
    m_field->addItems(salesqueries::reversalFieldCaptions());
    m_value = forms::lineEdit(QStringLiteral("fedtValue"), this);
    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("开始日期:"), m_from);
    forms::addRow(g, 0, 1, QStringLiteral("结束日期:"), m_to);
    forms::addRow(g, 0, 2, QStringLiteral("单 据 号:"), m_bill);
    // The chooser and the value box get no labels: the chooser's current caption names what the
    // value filters.
    g->addWidget(m_field, 1, 0);
    g->addWidget(m_value, 1, 1);
    runsQueryOnEnter(m_bill);
    runsQueryOnEnter(m_value);
    // Picking another field moves focus straight to the value box, ready for typing.
    connect(m_field, &QComboBox::currentIndexChanged, this, [this] { m_value->setFocus(); });

    GridModel *model = grid()->gridModel();
    // The total under "消费金额" is the sum of that column as shown (the amount after discount).
    model->setColumns({
        {QStringLiteral("单据号"), QStringLiteral("KHConsumeSN")},
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("会员证件号码"), QStringLiteral("CustomerID")},
        {QStringLiteral("消费时间"), QStringLiteral("ConsumeTime")},
        {QStringLiteral("消费金额"), QStringLiteral("SJXFCJE"), GridColumn::Money, true},
        {QStringLiteral("本次积分"), QStringLiteral("CurrJF"), GridColumn::Integer, true},
        {QStringLiteral("操作员"), QStringLiteral("UserName")},
    });
    model->setFooter(true);
}

// Dates come from the application clock rather than the system date. The range defaults to seven
// days before today through today; for example, day 10 gives day 3 to day 10.
void Tfrmcx_khxfczxx::prepareFirstShow() {
    const QDate today = m_ctx.clock->now().date();
    m_from->setDate(today.addDays(-7));
    m_to->setDate(today);
}

// reversedBillsQuery fills q and may refuse the filter; q reaches the model only when the outcome
// is ok.
void Tfrmcx_khxfczxx::runQuery() {
    ReportQuery q;
    const Outcome o = salesqueries::reversedBillsQuery(
        {m_field->currentIndex(), m_value->text(), m_bill->text(), m_from->date(), m_to->date()}, q);
    if (!o.ok) {
        // A refused amount leaves the list as it was.
        outcome::show(m_ctx, this, o);
        return;
    }
    // q is moved because it is not used again after being handed to the model.
    grid()->gridModel()->setQuery(m_ctx.database(), std::move(q));
}
