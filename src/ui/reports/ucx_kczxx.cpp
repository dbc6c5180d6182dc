// The recharge query window: card openings and recharges in a date range.
#include "reports/ucx_kczxx.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/outcomeview.h"
#include "reports/cardqueries.h"

#include <QGridLayout>
#include <QLineEdit>

// Four text filters and a date range go on the filter grid. The grid shows the recharge rows with
// a totals footer.
Tfrmcx_kczxx::Tfrmcx_kczxx(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("卡充值查询"), {QStringLiteral("卡 充 值 报 表"), QString(14, QLatin1Char(' '))},
                  QStringLiteral("hycxkcz_data.xls"), parent) {
    setObjectName(QStringLiteral("Tfrmcx_kczxx"));
    m_card = forms::lineEdit(QStringLiteral("fedtKH"), this);
    m_operator = forms::lineEdit(QStringLiteral("fedtCZY"), this);
    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    m_amount = forms::lineEdit(QStringLiteral("fedtJE"), this);
    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("会员卡号:"), m_card);
    forms::addRow(g, 0, 1, QStringLiteral("会员姓名:"), m_name);
    forms::addRow(g, 0, 2, QStringLiteral("操 作 员:"), m_operator);
    // The amount filter sits under the operator in column 2, which leaves row 1, columns 0 and 1,
    // for the date range added next.
    forms::addRow(g, 1, 2, QStringLiteral("充值金额:"), m_amount);
    addDateRange(1, 0, 7);
    cardEditRunsQuery(m_card);
    for (QLineEdit *e : {m_operator, m_name, m_amount})
        runsQueryOnEnter(e);

    GridModel *model = grid()->gridModel();
    // Amount is the only column typed as Money and marked true, so it is the one column that gets
    // a figure in the footer.
    model->setColumns({
        {QStringLiteral("会员卡号"), QStringLiteral("cid")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("充值时间"), QStringLiteral("OpTime")},
        {QStringLiteral("充值金额"), QStringLiteral("Amount"), GridColumn::Money, true, {}, QStringLiteral("￥")},
        {QStringLiteral("操作员"), QStringLiteral("UserName")},
        {QStringLiteral("审核人员"), QStringLiteral("OtherBZ")},
    });
    model->setFooter(true);
}

// The four filter texts and both dates go to cardqueries::recharges in one call. The amount is
// sent as typed, so checking it is left to that call, which returns an outcome and the rows
// together.
void Tfrmcx_kczxx::runQuery() {
    const cardqueries::Result r = cardqueries::recharges(
        m_ctx.database(), {m_card->text(), m_operator->text(), m_name->text(), m_amount->text(), fromDate(), toDate()});
    if (!r.outcome) {
        // A bad amount leaves the previous result as it was.
        outcome::show(m_ctx, this, r.outcome);
        return;
    }
    // The grid's rows are replaced only on success. The whole result is loaded at once, unlike the
    // windows that page through a query.
    grid()->gridModel()->setRows(r.rows);
}
