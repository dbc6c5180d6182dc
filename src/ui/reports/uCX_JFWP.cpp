// The gift exchange query window: gifts exchanged for points in a date range.
#include "reports/uCX_JFWP.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "reports/cardqueries.h"

#include <QGridLayout>
#include <QLineEdit>

TfrmCX_JFWP::TfrmCX_JFWP(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("礼品兑换查询"),
                  {QStringLiteral("礼 品 兑 换 查 询 表  "), QString(20, QLatin1Char(' '))},
                  QStringLiteral("hycxthwp_data.xls"), parent) {
    setObjectName(QStringLiteral("TfrmCX_JFWP"));
    m_card = forms::lineEdit(QStringLiteral("fedtKH"), this);
    m_gift = forms::lineEdit(QStringLiteral("fedtLPMC"), this);
    m_operator = forms::lineEdit(QStringLiteral("fedtCZY"), this);
    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("会员卡号:"), m_card);
    forms::addRow(g, 0, 1, QStringLiteral("会员姓名:"), m_name);
    forms::addRow(g, 0, 2, QStringLiteral("礼品名称:"), m_gift);
    forms::addRow(g, 1, 2, QStringLiteral("操 作 员:"), m_operator);
    // The date range takes row 1 from column 0 with 30 as its third argument, sharing that row
    // with the operator edit in column 2.
    addDateRange(1, 0, 30);
    // The card number uses cardEditRunsQuery; gift, operator and name run the query on Enter.
    cardEditRunsQuery(m_card);
    for (QLineEdit *e : {m_gift, m_operator, m_name})
        runsQueryOnEnter(e);

    GridModel *model = grid()->gridModel();
    // Only the exchanged quantity and points carry the trailing true flag. The remaining points
    // column does not, and the quantity is a Number column rather than an Integer one.
    model->setColumns({
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("兑换时间"), QStringLiteral("THRQ")},
        {QStringLiteral("礼品名称"), QStringLiteral("ThItemName")},
        {QStringLiteral("兑换数量"), QStringLiteral("ThItemSL"), GridColumn::Number, true},
        {QStringLiteral("兑换积分"), QStringLiteral("jf_num"), GridColumn::Integer, true},
        {QStringLiteral("剩余积分"), QStringLiteral("KSYJF"), GridColumn::Integer},
        {QStringLiteral("操作员"), QStringLiteral("UserName")},
    });
    model->setFooter(true);
}

void TfrmCX_JFWP::runQuery() {
    // The filter order is card, gift, operator, name, from, to, which differs from the on-screen
    // order where name comes second. All four texts are strings, so a misordered list still
    // compiles.
    grid()->gridModel()->setRows(cardqueries::giftExchanges(
        m_ctx.database(), {m_card->text(), m_gift->text(), m_operator->text(), m_name->text(), fromDate(), toDate()}));
}
