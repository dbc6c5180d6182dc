// The issued cards query window: cards issued in a date range.
#include "reports/uCX_FKXX.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "reports/cardqueries.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

// The base receives the window title, a two-line heading whose second line is 17 spaces, and the
// export file name.
TfrmCX_FKXX::TfrmCX_FKXX(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("发卡信息查询"),
                  {QStringLiteral("发 卡 信 息 报 表  "), QString(17, QLatin1Char(' '))},
                  QStringLiteral("hycxfk_data.xls"), parent) {
    setObjectName(QStringLiteral("TfrmCX_FKXX"));
    m_card = forms::lineEdit(QStringLiteral("fedtKH"), this);
    m_type = forms::lineEdit(QStringLiteral("fedtKLX"), this);
    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    m_issuer = forms::lineEdit(QStringLiteral("fedtBKRY"), this);
    m_state = forms::comboBox(QStringLiteral("comboZT"), this);
    // The combo's entries come from issueStateCaptions, and runQuery passes the selected index
    // rather than its text, so the order of that list is what the query sees.
    m_state->addItems(cardqueries::issueStateCaptions());
    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("会员卡号:"), m_card);
    forms::addRow(g, 0, 1, QStringLiteral("会员姓名:"), m_name);
    forms::addRow(g, 0, 2, QStringLiteral("卡 类 型:"), m_type);
    forms::addRow(g, 1, 2, QStringLiteral("办卡人员:"), m_issuer);
    forms::addRow(g, 2, 0, QStringLiteral("卡 状 态:"), m_state);
    addDateRange(1, 0, 7);
    // The card number edit is wired through cardEditRunsQuery, while the other three text edits
    // run the query when Enter is pressed.
    cardEditRunsQuery(m_card);
    for (QLineEdit *e : {m_type, m_name, m_issuer})
        runsQueryOnEnter(e);

    GridModel *model = grid()->gridModel();
    // Each column pairs a header with a result field; only the quantity and gift points columns
    // carry the trailing true flag.
    model->setColumns({
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("会员证件号码"), QStringLiteral("CustomerID")},
        {QStringLiteral("会员卡类型"), QStringLiteral("TypeName")},
        {QStringLiteral("发卡时间"), QStringLiteral("CreateTime")},
        {QStringLiteral("数量"), QStringLiteral("SL"), GridColumn::Integer, true},
        {QStringLiteral("赠送积分"), QStringLiteral("ZSCORE"), GridColumn::Integer, true},
        {QStringLiteral("办卡人员"), QStringLiteral("BKRY")},
    });
    model->setFooter(true);
}

void TfrmCX_FKXX::runQuery() {
    // The filter is brace-initialised in the order card, type, name, issuer, state, from, to. Four
    // of these are plain strings, so reordering them would swap filters without a compile error.
    grid()->gridModel()->setRows(
        cardqueries::issuedCards(m_ctx.database(), {m_card->text(), m_type->text(), m_name->text(), m_issuer->text(),
                                                    m_state->currentIndex(), fromDate(), toDate()}));
}
