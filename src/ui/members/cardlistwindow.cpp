// The shape the card upgrade, loss report and card return windows share.
#include "members/cardlistwindow.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "members/ucx_selcustcardinfo.h"
#include "reports/cardqueries.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Without a valid area (a default QRect is not valid) the window is maximised instead; otherwise
// its maximum size is capped at the area's size before it is resized and moved to the area's
// top-left corner, so it cannot be stretched past the area.
void fillWorkingArea(QWidget *w, const QRect &area) {
    if (!area.isValid()) {
        w->setWindowState(w->windowState() | Qt::WindowMaximized);
        return;
    }
    w->setMaximumSize(area.size());
    w->resize(area.size());
    w->move(area.topLeft());
}

// The balance column is the only optional one: withBalance true gives seven columns, false gives
// six, with 卡内积分 always right after 卡内余额 or 证件号码.
QVector<GridColumn> cardListColumns(bool withBalance) {
    QVector<GridColumn> c{
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("证件号码"), QStringLiteral("ZJH")},
    };
    if (withBalance)
        c.append({QStringLiteral("卡内余额"), QStringLiteral("Balance"), GridColumn::Money});
    c.append({QStringLiteral("卡内积分"), QStringLiteral("CurrentScore"), GridColumn::Integer});
    c.append({QStringLiteral("卡类型"), QStringLiteral("TypeName")});
    // The grid shows cardqueries::cardStateText of the row's CardState, read as an integer, rather
    // than the stored number.
    c.append(
        {QStringLiteral("卡状态"), QStringLiteral("CardState"), GridColumn::Text, false, [](const RowSet &rs, int r) {
             return cardqueries::cardStateText(rs.value(r, QStringLiteral("CardState")).toInt());
         }});
    return c;
}

// The index of the chosen entry of fields, not its text, is what search() passes to rows() as the
// field.
CardListWindow::CardListWindow(AppContext &ctx, const QStringList &fields, QWidget *parent) : WindowBase(ctx, parent) {
    m_field = forms::comboBox(QStringLiteral("comboLX"), this);
    m_field->addItems(fields);
    m_box = forms::lineEdit(QStringLiteral("fedtPKH"), this);
    m_box->setMaxLength(30);
    m_query = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("会员卡"));
    m_card = new QLabel(this);
    m_card->setObjectName(QStringLiteral("lblKH"));
    m_cardCaption = forms::label(QString(), nullptr, this);
    m_cardCaption->setObjectName(QStringLiteral("lblKHCaption"));

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(forms::label(QStringLiteral("查询方式:"), m_field, this));
    searchRow->addWidget(m_field);
    searchRow->addWidget(forms::label(QStringLiteral("查询内容:"), m_box, this));
    searchRow->addWidget(m_box, 1);
    searchRow->addWidget(m_query);
    m_top = new QVBoxLayout;
    m_bottom = new QHBoxLayout;
    m_bottom->addWidget(m_cardCaption);
    m_bottom->addWidget(m_card);
    m_bottom->addStretch();
    // m_top sits above the search row, so a subclass's choices come first. In m_bottom the stretch
    // follows the caption and number, so controls a subclass appends later sit at the right.
    auto *v = new QVBoxLayout(this);
    v->addLayout(m_top);
    v->addLayout(searchRow);
    v->addWidget(m_grid, 1);
    v->addLayout(m_bottom);
    resize(900, 560);

    // activated fires only on a choice by the user, not when the index is set in code.
    connect(m_field, &QComboBox::activated, m_box, [this] { m_box->setFocus(); });
    connect(m_box, &QLineEdit::returnPressed, this, [this] { search(); });
    connect(m_query, &QPushButton::clicked, this, [this] { pickClicked(); });
    // Keeps lblKH equal to the card of the grid's current row.
    connect(m_grid, &DataGrid::currentDataRowChanged, this, [this] { currentChanged(); });
}

void CardListWindow::placeOnFirstShow() {
    fillWorkingArea(this, m_ctx.clientArea);
}

void CardListWindow::setCardCaption(const QString &caption) {
    m_cardCaption->setText(caption);
    m_card->setAccessibleName(caption);
}

void CardListWindow::search() {
    guard::run(m_ctx, QStringLiteral("查询会员卡"), [this] {
        // The rows replace the grid's whole contents, and the first row is made current when there
        // is any. currentChanged is then called directly so lblKH is refreshed even when the list
        // comes back empty and no row is made current.
        m_grid->gridModel()->setRows(rows(m_field->currentIndex(), m_box->text()));
        if (m_grid->gridModel()->dataRowCount() > 0)
            m_grid->setCurrentDataRow(0);
        currentChanged();
    });
}

void CardListWindow::pickClicked() {
    QString card, name;
    // A cancelled pick leaves the box and the list unchanged.
    if (!Tfrmcx_selcustcardinfo::pick(m_ctx, m_box, &card, &name))
        return;
    // The picked card's number, or its member's name when searching by name.
    m_box->setText(m_field->currentIndex() == 1 ? name : card);
    // Nothing is searched when the picked value is empty.
    if (!m_box->text().isEmpty())
        search();
}

void CardListWindow::clearAndSearch() {
    // lblKH is cleared before the search, so a failing search leaves no stale card number shown.
    m_box->clear();
    m_card->clear();
    search();
}

QString CardListWindow::currentCard() const {
    const int row = m_grid->currentDataRow();
    // A row below zero means no current row, which gives an empty card number.
    return row < 0 ? QString() : m_grid->gridModel()->field(row, QStringLiteral("CardID")).toString();
}

bool CardListWindow::listEmpty() const {
    return m_grid->gridModel()->dataRowCount() == 0;
}

void CardListWindow::currentChanged() {
    m_card->setText(currentCard());
}
