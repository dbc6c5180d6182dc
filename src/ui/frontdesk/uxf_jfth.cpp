// The points exchange window.
#include "frontdesk/uxf_jfth.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/pointsexchange.h"
#include "frontdesk/usel_thspsl.h"
#include "members/ucx_selcustcardinfo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Values can be selected with the mouse but not edited. The minimum width of 120 keeps an empty
// value from narrowing its column.
QLabel *valueLabel(const QString &objectName, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setMinimumWidth(120);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// A caption beside a value: the value is announced with its caption.
void addValue(QGridLayout *grid, int row, int column, const QString &caption, QLabel *value) {
    // Each logical column takes two grid columns, the caption at column*2 and the value at
    // column*2+1; column 2 means grid columns 4 and 5. The caption is parented to the value's
    // parent and also becomes its accessible name.
    value->setAccessibleName(caption);
    grid->addWidget(new QLabel(caption, value->parentWidget()), row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(value, row, column * 2 + 1);
}

// Wraps a grid in a captioned frame so the two lists sit side by side.
QGroupBox *framed(const QString &caption, DataGrid *grid, QWidget *parent) {
    auto *box = new QGroupBox(caption, parent);
    auto *v = new QVBoxLayout(box);
    v->addWidget(grid);
    return box;
}

// Shown for the balance and the total spent while no card is loaded.
const QString kNoMoney = QStringLiteral("0.00");
} // namespace

// The stock column appears only when settings keep stock. The same flag makes exchangeClicked ask
// for a quantity.
Tfrmxf_jfth::Tfrmxf_jfth(AppContext &ctx, QWidget *parent) : WindowBase(ctx, parent) {
    setObjectName(QStringLiteral("Tfrmxf_jfth"));
    setWindowTitle(QStringLiteral("积分兑换"));

    auto *panel = new QGroupBox(QStringLiteral("会员卡信息"), this);
    panel->setObjectName(QStringLiteral("grpCard"));
    m_cardId = valueLabel(QStringLiteral("lblKH"), panel);
    m_name = valueLabel(QStringLiteral("lblXM"), panel);
    m_type = valueLabel(QStringLiteral("lblKLX"), panel);
    m_balance = valueLabel(QStringLiteral("lblKNYE"), panel);
    m_points = valueLabel(QStringLiteral("lblKNJF"), panel);
    m_spent = valueLabel(QStringLiteral("lblLJXF"), panel);
    m_state = valueLabel(QStringLiteral("lblKZT"), panel);
    auto *pg = new QGridLayout(panel);
    addValue(pg, 0, 0, QStringLiteral("会员卡号"), m_cardId);
    addValue(pg, 0, 1, QStringLiteral("会员姓名"), m_name);
    addValue(pg, 0, 2, QStringLiteral("卡 类 型"), m_type);
    addValue(pg, 1, 0, QStringLiteral("卡内余额"), m_balance);
    addValue(pg, 1, 1, QStringLiteral("卡内积分"), m_points);
    addValue(pg, 1, 2, QStringLiteral("累计消费"), m_spent);
    addValue(pg, 2, 0, QStringLiteral("卡 状 态"), m_state);

    m_gifts = new DataGrid(this);
    m_gifts->setObjectName(QStringLiteral("dbgLP"));
    m_gifts->setAccessibleName(QStringLiteral("可兑换礼品"));
    QVector<GridColumn> giftColumns{{QStringLiteral("礼品名称"), QStringLiteral("ItemName")},
                                    {QStringLiteral("兑换积分"), QStringLiteral("jf_num"), GridColumn::Integer}};
    if (ctx.settings.stockKeeping)
        giftColumns.append({QStringLiteral("库存数量"), QStringLiteral("DefItemSL"), GridColumn::Number});
    m_gifts->gridModel()->setColumns(giftColumns);
    m_exchanges = new DataGrid(this);
    m_exchanges->setObjectName(QStringLiteral("dbgYDH"));
    m_exchanges->setAccessibleName(QStringLiteral("已兑换礼品"));
    m_exchanges->gridModel()->setColumns({{QStringLiteral("礼品名称"), QStringLiteral("ThItemName")},
                                          {QStringLiteral("数 量"), QStringLiteral("ThItemSL"), GridColumn::Number},
                                          {QStringLiteral("兑换日期"), QStringLiteral("THRQ")}});

    m_exchange = forms::button(QStringLiteral("兑换→"), QStringLiteral("btnDH"), this);
    auto *cancel = forms::button(QStringLiteral("←取消"), QStringLiteral("btnQX"), this);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_exchange);
    middle->addWidget(cancel);
    middle->addStretch();
    auto *lists = new QHBoxLayout;
    lists->addWidget(framed(QStringLiteral("可兑换礼品"), m_gifts, this), 1);
    lists->addLayout(middle);
    lists->addWidget(framed(QStringLiteral("已兑换礼品"), m_exchanges, this), 1);

    m_card = forms::lineEdit(QStringLiteral("tsedtKH"), this);
    m_card->setMaxLength(40);
    auto *query = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    auto *close = forms::button(QStringLiteral("关闭(&C)"), QStringLiteral("btnClose"), this);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(forms::label(QStringLiteral("会员卡号:"), m_card, this));
    bottom->addWidget(m_card);
    bottom->addWidget(query);
    bottom->addStretch();
    bottom->addWidget(close);

    auto *v = new QVBoxLayout(this);
    v->addWidget(panel);
    v->addLayout(lists, 1);
    v->addLayout(bottom);
    setMinimumSize(720, 480);
    // The panel starts in the no-card state, which clearPanel also restores after a failed lookup.
    clearPanel();

    connect(m_card, &QLineEdit::returnPressed, this, &Tfrmxf_jfth::cardEntered);
    connect(query, &QPushButton::clicked, this, &Tfrmxf_jfth::queryClicked);
    connect(m_exchange, &QPushButton::clicked, this, &Tfrmxf_jfth::exchangeClicked);
    connect(cancel, &QPushButton::clicked, this, &Tfrmxf_jfth::cancelClicked);
    // Activating a row does what the buttons do: a gift row is exchanged and an exchanged row is
    // cancelled.
    connect(m_gifts, &DataGrid::rowActivated, this, &Tfrmxf_jfth::exchangeClicked);
    connect(m_exchanges, &DataGrid::rowActivated, this, &Tfrmxf_jfth::cancelClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills the main window's working area but is never smaller than the minimum of 720 by 480; an
// area of 640 by 900 gives a window of 720 by 900. An invalid area leaves the default size and
// place.
void Tfrmxf_jfth::placeOnFirstShow() {
    // Opened maximised: the whole working area of the main window.
    const QRect area = m_ctx.clientArea;
    if (!area.isValid())
        return;
    resize(area.size().expandedTo(minimumSize()));
    move(area.topLeft());
}

// The card box takes the focus each time the window is shown, after the base class's handling.
void Tfrmxf_jfth::showEvent(QShowEvent *e) {
    WindowBase::showEvent(e);
    m_card->setFocus();
}

// Text values are emptied, money is shown as 0.00 and points as 0; the lists are left as they are.
void Tfrmxf_jfth::clearPanel() {
    for (QLabel *l : {m_cardId, m_name, m_type, m_state})
        l->clear();
    m_balance->setText(kNoMoney);
    m_spent->setText(kNoMoney);
    m_points->setText(QStringLiteral("0"));
}

// Enter on a blank card box opens the card picker through queryClicked; typed text is loaded
// directly.
void Tfrmxf_jfth::cardEntered() {
    if (m_card->text().trimmed().isEmpty())
        queryClicked();
    else
        loadCard(m_card->text());
}

// Typed text takes precedence over the picker. The picker opens 30 pixels below the card box.
// picked stays empty when the picker is cancelled or guard::run fails, and then nothing changes.
void Tfrmxf_jfth::queryClicked() {
    if (!m_card->text().trimmed().isEmpty()) {
        loadCard(m_card->text());
        return;
    }
    QString picked;
    guard::run(m_ctx, QStringLiteral("查询会员卡"), [&] {
        Tfrmcx_selcustcardinfo picker(m_ctx, this);
        // 30 pixels below the card box, level with its left edge.
        picker.move(m_card->mapToGlobal(QPoint(0, m_card->height() + 30)));
        if (modal::exec(picker) == QDialog::Accepted)
            picked = picker.cardId();
    });
    if (picked.isEmpty())
        return;
    m_card->setText(picked);
    loadCard(picked);
}

// The text is passed as typed, untrimmed. A failed lookup clears the panel and shows the outcome.
// A found card fills the panel, and its score becomes m_listPoints, which decides the gifts listed
// by reloadLists. The state label is written only when stateText returns a non-empty text.
void Tfrmxf_jfth::loadCard(const QString &typed) {
    guard::run(m_ctx, QStringLiteral("查询会员卡"), [&] {
        const pointsexchange::Lookup l = pointsexchange::loadCard(m_ctx.database(), typed);
        if (!l.outcome.ok) {
            clearPanel();
            outcome::show(m_ctx, this, l.outcome);
            return;
        }
        const pointsexchange::Card &c = *l.card;
        m_cardId->setText(c.cardId);
        m_type->setText(c.typeName);
        m_balance->setText(c.balance.toString());
        m_name->setText(c.customerName);
        m_points->setText(QString::number(c.score));
        m_spent->setText(c.totalExpenditure.toString());
        if (const QString state = pointsexchange::stateText(c.state); !state.isEmpty())
            m_state->setText(state);
        m_listPoints = c.score;
        reloadLists();
        m_exchange->setFocus();
    });
}

void Tfrmxf_jfth::reloadLists() {
    // Both lists use today's date from the app clock. The exchanges are those of the card shown in
    // the panel, so this must run after m_cardId is set.
    const QDate today = m_ctx.clock->now().date();
    m_gifts->gridModel()->setRows(pointsexchange::gifts(m_ctx.database(), m_listPoints, today));
    m_exchanges->gridModel()->setRows(pointsexchange::exchangesToday(m_ctx.database(), m_cardId->text(), today));
    // The first row is made current only when a list has rows, so the buttons act on row 0 without
    // a click.
    if (m_gifts->gridModel()->dataRowCount() > 0)
        m_gifts->setCurrentDataRow(0);
    if (m_exchanges->gridModel()->dataRowCount() > 0)
        m_exchanges->setCurrentDataRow(0);
}

// checkExchange gets the empty flag, the card and points as shown, and the gift read from the
// current row (row 0 when none is current). A refusal is shown and nothing is written. The
// quantity is 1 unless stock is kept; then a prompt answer of zero or less abandons the exchange.
void Tfrmxf_jfth::exchangeClicked() {
    guard::run(m_ctx, QStringLiteral("积分兑换"), [this] {
        GridModel *model = m_gifts->gridModel();
        const bool empty = model->dataRowCount() == 0;
        pointsexchange::Gift gift;
        if (!empty) {
            const int row = qMax(0, m_gifts->currentDataRow());
            gift.id = model->field(row, QStringLiteral("ID")).toLongLong();
            gift.name = model->field(row, QStringLiteral("ItemName")).toString();
            gift.points = model->field(row, QStringLiteral("jf_num")).toLongLong();
            gift.stock = model->field(row, QStringLiteral("DefItemSL")).toDouble();
        }
        const QString card = m_cardId->text();
        const QString points = m_points->text();
        if (!outcome::show(m_ctx, this, pointsexchange::checkExchange(m_ctx, card, empty, points, gift)))
            return;
        int quantity = 1;
        if (m_ctx.settings.stockKeeping) {
            quantity = askExchangeQuantity(m_ctx, gift.name, this);
            if (quantity <= 0)
                return;
        }
        const Outcome o = pointsexchange::exchange(m_ctx, card, points, gift, quantity);
        if (!outcome::show(m_ctx, this, o))
            return;
        // The outcome's value carries the new points text for the panel.
        m_points->setText(o.value);
        reloadLists();
    });
}

// An empty list sends id -1 and leaves cancelOne to refuse. Otherwise the id comes from the
// current row, or row 0 when none is current. On success the points shown are updated and both
// lists reloaded.
void Tfrmxf_jfth::cancelClicked() {
    guard::run(m_ctx, QStringLiteral("取消积分兑换"), [this] {
        GridModel *model = m_exchanges->gridModel();
        const bool empty = model->dataRowCount() == 0;
        const qint64 id =
            empty ? -1 : model->field(qMax(0, m_exchanges->currentDataRow()), QStringLiteral("ID")).toLongLong();
        const Outcome o = pointsexchange::cancelOne(m_ctx, m_cardId->text(), empty, id);
        if (!outcome::show(m_ctx, this, o))
            return;
        m_points->setText(o.value);
        reloadLists();
    });
}

// Runs the window modally; nothing is returned to the caller.
void ShowPointsExchange(AppContext &ctx, QWidget *parent) {
    Tfrmxf_jfth w(ctx, parent);
    modal::exec(w);
}
