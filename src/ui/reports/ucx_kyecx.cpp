// The card balance query window: balances, points and spending, low balances in red.
#include "reports/ucx_kyecx.h"

#include "app/appcontext.h"
#include "app/money.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "reports/cardqueries.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

// Builds a field chooser with a text box, plus a comparison panel for numeric fields. It sets up
// balance, points and spending columns with totals, and colours low-balance rows.
Tfrmcx_kyecx::Tfrmcx_kyecx(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("卡余额查询"), {QStringLiteral("卡 信 息 报 表"), QString(14, QLatin1Char(' '))},
                  QStringLiteral("hycxkye_data.xls"), parent) {
    setObjectName(QStringLiteral("Tfrmcx_kyecx"));
    m_field = forms::comboBox(QStringLiteral("fcomboZD"), this);
    m_field->addItems(cardqueries::balanceFieldCaptions());
    m_value = forms::lineEdit(QStringLiteral("fedtValue"), this);
    // The panel holds the comparison operator and the second value, so fieldChanged can show or
    // hide both with one call.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlTJ"));
    m_op = forms::comboBox(QStringLiteral("fcomboTJ"), m_panel);
    m_op->addItems(cardqueries::comparisonOperators());
    m_op->setAccessibleName(QStringLiteral("比较条件"));
    m_value2 = forms::lineEdit(QStringLiteral("fedtValue2"), m_panel);
    m_value2->setAccessibleName(QStringLiteral("比较数值"));
    auto *panelRow = new QHBoxLayout(m_panel);
    // Zero margins let the panel line up with the plain value box that shares its cell.
    panelRow->setContentsMargins(0, 0, 0, 0);
    panelRow->addWidget(m_op);
    panelRow->addWidget(m_value2, 1);

    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("查询项目:"), m_field);
    g->addWidget(forms::label(QStringLiteral("查询内容:"), m_value), 0, 2, 1, 1, Qt::AlignRight | Qt::AlignVCenter);
    // The text box and the panel share cell (0, 3), and only one of them is visible at a time. The
    // 220 minimum width keeps the cell from changing size when they swap.
    auto *valueCell = new QHBoxLayout;
    valueCell->addWidget(m_value);
    valueCell->addWidget(m_panel);
    g->addLayout(valueCell, 0, 3);
    g->setColumnMinimumWidth(3, 220);
    connect(m_field, &QComboBox::currentIndexChanged, this, &Tfrmcx_kyecx::fieldChanged);
    runsQueryOnEnter(m_value);
    runsQueryOnEnter(m_value2);

    using cardqueries::cardStateText;
    GridModel *model = grid()->gridModel();
    // The card state is stored as an integer and displayed through cardStateText. It is typed Text
    // and not totalled.
    model->setColumns({
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("证件号码"), QStringLiteral("CustomerID")},
        {QStringLiteral("卡类型"), QStringLiteral("TypeName")},
        {QStringLiteral("卡状态"), QStringLiteral("CardState"), GridColumn::Text, false,
         [](const RowSet &rs, int r) { return cardStateText(rs.value(r, QStringLiteral("CardState")).toInt()); }},
        {QStringLiteral("卡内余额"), QStringLiteral("Balance"), GridColumn::Money, true},
        {QStringLiteral("卡内积分"), QStringLiteral("CurrentScore"), GridColumn::Integer, true},
        {QStringLiteral("累计消费"), QStringLiteral("TotalExpenditure"), GridColumn::Money, true},
    });
    model->setFooter(true);
    // The threshold is captured by value when the window is built, so a later change to the
    // setting does not affect a window that is already open.
    const Money threshold = ctx.settings.lowBalance;
    model->setRowColor([threshold](const RowSet &rs, int r) {
        // Only a balance strictly below the threshold is red. With a threshold of 10, a balance of
        // 9.99 turns red and 10 does not; every other row gets an invalid QColor.
        return rs.money(r, QStringLiteral("Balance")) < threshold ? QColor(Qt::red) : QColor();
    });
}

// The chooser's starting item emits no currentIndexChanged, so fieldChanged never runs for it.
// Without this call the text box and the panel would both show at first.
void Tfrmcx_kyecx::prepareFirstShow() {
    m_panel->hide();
}

void Tfrmcx_kyecx::fieldChanged(int index) {
    // Fields from ByScore onward are numeric and are compared using the operator and second value;
    // earlier fields are matched by text. The caption list must therefore keep the numeric fields
    // last.
    const bool numeric = index >= cardqueries::ByScore;
    m_value->setVisible(!numeric);
    m_panel->setVisible(numeric);
    (numeric ? static_cast<QWidget *>(m_op) : m_value)->setFocus();
}

void Tfrmcx_kyecx::runQuery() {
    // Years of members make tens of thousands of cards: the rows come a page at a time as the
    // list scrolls, the footer from one aggregate over them all.
    const cardqueries::BalanceFilter f{m_field->currentIndex(), m_value->text(), m_op->currentIndex(),
                                       m_value2->text()};
    ReportQuery q;
    const Outcome o = cardqueries::cardBalanceQuery(f, q);
    // A refused filter empties the grid before the outcome is shown, so no stale cards stay listed
    // under a new filter.
    if (!o) {
        grid()->gridModel()->setRows({});
        outcome::show(m_ctx, this, o);
        return;
    }
    grid()->gridModel()->setQuery(m_ctx.database(), std::move(q));
}

// The window lives on the stack, and modal::exec returns only once it closes, so it is destroyed
// when this function returns.
void ShowCardBalanceQuery(AppContext &ctx, QWidget *parent) {
    Tfrmcx_kyecx w(ctx, parent);
    modal::exec(w);
}
