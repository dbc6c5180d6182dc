// The front-desk board: rooms, hand cards, the selected card's bill lines, and every front-desk
// operation launched from its toolbars and pop-up menu.
#include "app/uM_MQTXF.h"

#include "frontdesk/billlines.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/navigation.h"
#include "app/prompts.h"
#include "app/uK_YHDL.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/longjob.h"
#include "common/outcomeview.h"
#include "frontdesk/billing.h"
#include "frontdesk/boardicons.h"
#include "frontdesk/boardmodels.h"
#include "frontdesk/consumption.h"
#include "frontdesk/uKHYD.h"
#include "frontdesk/uxf_CZ.h"
#include "frontdesk/uxf_GZFK.h"
#include "frontdesk/uxf_KHKD.h"
#include "frontdesk/uxf_KXF.h"
#include "frontdesk/uxf_KXFBD.h"
#include "frontdesk/uxf_KXFCD.h"
#include "frontdesk/uxf_KXFJZ.h"
#include "frontdesk/uxf_jfth.h"
#include "reports/ucx_kyecx.h"
#include "sms/udxPLFSDX.h"
#include "system/uRelogin.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shown when handcards::changeState throws, after the error has been logged.
const QString kStateChangeFailed = QStringLiteral("更改手牌状态失败!");

// The watch looks at the reservations on every 61st tick of its one-second timer.
constexpr int kTicksPerCheck = 60;

// Builds the static, wrapping icon grid used for both rooms and hand cards. Each grid cell is cell
// wide and cell+8 high, so rooms get 84×92 cells around their 80×88 items.
QListView *iconList(const QString &name, QWidget *parent, int cell) {
    auto *v = new QListView(parent);
    v->setObjectName(name);
    v->setViewMode(QListView::IconMode);
    v->setMovement(QListView::Static);
    v->setResizeMode(QListView::Adjust);
    v->setWrapping(true);
    v->setUniformItemSizes(true);
    v->setGridSize(QSize(cell, cell + 8));
    v->setIconSize(QSize(40, 40));
    v->setSpacing(2);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setWordWrap(true);
    return v;
}

} // namespace

// The order matters. The three build steps create m_bar1..3 and m_popup before the layout and the
// connections use them. The first load runs only after the popup exists, because loading calls
// applyPopupRules. The timer starts last, even if that load failed.
TfrmM_MQTXF::TfrmM_MQTXF(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmM_MQTXF"));
    setAutoFillBackground(true);

    m_rooms = new RoomModel(this);
    m_roomList = iconList(QStringLiteral("lstRoom"), this, 84);
    m_rooms->setItemSize(QSize(80, 88));
    m_roomList->setModel(m_rooms);
    m_roomList->setFlow(QListView::LeftToRight);
    m_roomList->setAccessibleName(QStringLiteral("房间"));

    m_cards = new HandCardModel(this);
    m_cardList = iconList(QStringLiteral("lstSP"), this, 72);
    m_cards->setItemSize(QSize(68, 76));
    m_cardList->setModel(m_cards);
    m_cardList->setAccessibleName(QStringLiteral("手牌"));
    m_cardList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter catches Enter on the card list so that it opens the card like a double-click
    // does.
    m_cardList->installEventFilter(this);

    m_quick = forms::lineEdit(QStringLiteral("edtKSKD"), this);
    m_quick->setMaximumWidth(160);
    m_filterButton = new QToolButton(this);
    m_filterButton->setObjectName(QStringLiteral("tbGLZT"));
    m_filterButton->setText(QStringLiteral("显示全部"));
    m_filterButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // InstantPopup makes any click on the button open the state filter menu.
    m_filterButton->setPopupMode(QToolButton::InstantPopup);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("btnreFresh"));
    m_refresh->setText(QStringLiteral("刷新"));
    m_refresh->setAccessibleName(QStringLiteral("刷新"));

    m_linesCaption = new QLabel(board::linesCaption({}), this);
    m_linesCaption->setObjectName(QStringLiteral("lblXFXMSM"));
    m_linesSwitch = new QToolButton(this);
    m_linesSwitch->setObjectName(QStringLiteral("lblXFMX"));
    m_linesSwitch->setAutoRaise(true);
    m_linesSwitch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("消费记录"));
    GridModel *model = m_grid->gridModel();
    // Each column pairs its header with the field it shows, and money and integer columns are
    // formatted by their kind.
    model->setColumns({
        billlines::itemColumn(QStringLiteral("消费项目")),
        {QStringLiteral("价格"), QStringLiteral("Price"), GridColumn::Money},
        {QStringLiteral("单位"), QStringLiteral("Unit")},
        {QStringLiteral("数量"), QStringLiteral("Num"), GridColumn::Integer},
        {QStringLiteral("折扣（%）"), QStringLiteral("Rebate"), GridColumn::Integer},
        {QStringLiteral("应收金额"), QStringLiteral("Cost"), GridColumn::Money},
        {QStringLiteral("实收金额"), QStringLiteral("RealPay"), GridColumn::Money},
        {QStringLiteral("消费时间"), QStringLiteral("ConsumeTime")},
        billlines::orderedColumn(),
    });
    // Later rules win: a gift is green, a return line blue, a line not yet printed red.
    model->setRowColor(billlines::rowColor);
    m_grid->setMinimumHeight(150);

    buildToolbars();
    buildPopup();
    buildFilterMenu();

    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(8, 4, 8, 4);
    filterRow->addWidget(forms::label(QStringLiteral("快速开单:"), m_quick, this));
    filterRow->addWidget(m_quick);
    filterRow->addSpacing(16);
    filterRow->addWidget(m_filterButton);
    filterRow->addWidget(m_refresh);
    filterRow->addStretch();

    auto *roomPane = new QWidget(this);
    auto *roomBox = new QVBoxLayout(roomPane);
    roomBox->setContentsMargins(0, 4, 0, 0);
    auto *roomTitle = new QLabel(QStringLiteral("房间"), roomPane);
    roomTitle->setObjectName(QStringLiteral("lblRoomTitle"));
    roomTitle->setContentsMargins(8, 0, 0, 0);
    roomBox->addWidget(roomTitle);
    roomBox->addWidget(m_roomList);
    auto *cardPane = new QWidget(this);
    auto *cardBox = new QVBoxLayout(cardPane);
    cardBox->setContentsMargins(0, 0, 0, 0);
    cardBox->addLayout(filterRow);
    cardBox->addWidget(m_cardList, 1);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(roomPane);
    split->addWidget(cardPane);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({200, 800});

    auto *linesBar = new QHBoxLayout;
    linesBar->setContentsMargins(8, 2, 8, 2);
    linesBar->addWidget(m_linesCaption);
    linesBar->addStretch();
    linesBar->addWidget(m_linesSwitch);

    auto *bars = new QHBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    bars->addWidget(m_bar1);
    bars->addWidget(m_bar2);
    bars->addWidget(m_bar3);
    bars->addStretch();

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addLayout(bars);
    v->addWidget(split, 1);
    v->addLayout(linesBar);
    v->addWidget(m_grid);

    // Choosing a room narrows the card list, and choosing a card loads its bill lines.
    connect(m_roomList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { roomSelected(); });
    connect(m_cardList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { cardSelectionChanged(); });
    connect(m_cardList, &QListView::doubleClicked, this, [this] { cardActivated(); });
    connect(m_cardList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_cardList->viewport()->mapToGlobal(at)); });
    connect(m_quick, &QLineEdit::returnPressed, this, [this] { runQuickOpen(); });
    // The refresh runs inside act, so a database error is reported instead of escaping the click.
    connect(m_refresh, &QToolButton::clicked, this, [this] { act(QStringLiteral("刷新"), [this] { ReloadBoard(); }); });
    connect(m_linesSwitch, &QToolButton::clicked, this, [this] { toggleLines(); });

    // The grid starts visible, and the switch is set up to match, because toggleLines decides what
    // to do from the grid's visibility.
    m_grid->show();
    m_linesSwitch->setIcon(boardicons::linesSwitch(0));
    m_linesSwitch->setText(QStringLiteral("隐藏消费记录"));
    m_linesSwitch->setToolTip(m_linesSwitch->text());
    m_linesSwitch->setAccessibleName(m_linesSwitch->text());

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { reservationTick(); });

    // A failed first load is reported, and the board then opens empty.
    act(QStringLiteral("读取前台数据"), [this] {
        ReloadBoard();
        showLines({});
    });
    m_timer->start();
}

// The right's code is stored as a property only when it is non-zero. ApplyPermissions enables
// buttons by it, so a code-0 item such as the hidden refresh is never disabled.
QToolButton *TfrmM_MQTXF::toolItem(QToolBar *bar, const QString &caption, const QString &name, int code) {
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setAccessibleName(forms::plainCaption(caption));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    if (code)
        b->setProperty("code", code);
    bar->addWidget(b);
    return b;
}

void TfrmM_MQTXF::buildToolbars() {
    auto makeBar = [this](const QString &name) {
        auto *bar = new QToolBar(QStringLiteral("前台消费"), this);
        bar->setObjectName(name);
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setMovable(false);
        return bar;
    };
    m_bar1 = makeBar(QStringLiteral("TBToolbar1"));
    auto *open = toolItem(m_bar1, QStringLiteral("客户开单(&A)"), QStringLiteral("btnKHKD"), 1001);
    auto *consumeItem = toolItem(m_bar1, QStringLiteral("消费(&S)"), QStringLiteral("btnKHXF"), 1002);
    auto *checkoutItem = toolItem(m_bar1, QStringLiteral("结帐(&Z)"), QStringLiteral("btnKHJZ"), 1003);
    auto *reserveItem = toolItem(m_bar1, QStringLiteral("预订(&Y)"), QStringLiteral("btnKHYD"), 1004);
    m_bar1->addSeparator();
    auto *sms = toolItem(m_bar1, QStringLiteral("发送短信(&D)"), QStringLiteral("btnFSDX"), 1007);
    m_bar1->addSeparator();
    auto *handoverItem = toolItem(m_bar1, QStringLiteral("交接班(&J)"), QStringLiteral("btnJJB"), 1011);

    m_bar2 = makeBar(QStringLiteral("TBToolbar2"));
    auto *credit = toolItem(m_bar2, QStringLiteral("挂账付款(&K)"), QStringLiteral("tbitemGZFK"), 1012);
    auto *reversal = toolItem(m_bar2, QStringLiteral("冲销错误消费(&C)"), QStringLiteral("tbitemCXCWXF"), 1013);
    auto *points = toolItem(m_bar2, QStringLiteral("积分兑换(&F)"), QStringLiteral("tbitemJFTH"), 1014);
    auto *cardQuery = toolItem(m_bar2, QStringLiteral("会员卡查询(&Q)"), QStringLiteral("tbitemHYKCX"), 1015);

    m_bar3 = makeBar(QStringLiteral("TBToolbar3"));
    auto *refresh = toolItem(m_bar3, QStringLiteral("刷新"), QStringLiteral("tbItemRefresh"), 0);
    // The third bar is hidden. Its refresh item forwards to m_refresh.click, so both run the same
    // handler.
    m_bar3->hide();

    connect(open, &QToolButton::clicked, this, [this] { openBill(); });
    connect(consumeItem, &QToolButton::clicked, this, [this] { consume(); });
    connect(checkoutItem, &QToolButton::clicked, this, [this] { checkout(); });
    connect(reserveItem, &QToolButton::clicked, this, [this] { reserve(); });
    connect(sms, &QToolButton::clicked, this, [this] { sendSms(); });
    connect(handoverItem, &QToolButton::clicked, this, [this] { handover(); });
    connect(credit, &QToolButton::clicked, this, [this] { creditAccounts(); });
    connect(reversal, &QToolButton::clicked, this, [this] { reverseEntries(); });
    connect(points, &QToolButton::clicked, this, [this] { exchangePoints(); });
    connect(cardQuery, &QToolButton::clicked, this, [this] { queryCards(); });
    connect(refresh, &QToolButton::clicked, m_refresh, &QToolButton::click);
}

// Popup items carry the same codes as their toolbar twins, but ApplyPermissions hides them rather
// than disabling them.
QAction *TfrmM_MQTXF::popupItem(const QString &caption, const QString &name, int code) {
    auto *a = m_popup->addAction(caption);
    a->setObjectName(name);
    if (code)
        a->setProperty("code", code);
    return a;
}

void TfrmM_MQTXF::buildPopup() {
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    // Items with a toolbar twin run the same action, which checks the operator's right itself.
    auto perform = [this](QAction *a, void (TfrmM_MQTXF::*action)()) {
        connect(a, &QAction::triggered, this, [this, action] { (this->*action)(); });
    };
    perform(popupItem(QStringLiteral("开单"), QStringLiteral("pmKHKD"), 1001), &TfrmM_MQTXF::openBill);
    perform(popupItem(QStringLiteral("消费"), QStringLiteral("pmXF"), 1002), &TfrmM_MQTXF::consume);
    perform(popupItem(QStringLiteral("结账"), QStringLiteral("pmJZ"), 1003), &TfrmM_MQTXF::checkout);
    perform(popupItem(QStringLiteral("预定"), QStringLiteral("pmYD"), 1004), &TfrmM_MQTXF::reserve);
    m_popup->addSeparator();
    perform(popupItem(QStringLiteral("合并账单"), QStringLiteral("pmBD"), 1005), &TfrmM_MQTXF::mergeBills);
    perform(popupItem(QStringLiteral("拆分账单"), QStringLiteral("pmCD"), 1006), &TfrmM_MQTXF::splitBill);
    // This separator carries the clear item's code 1010, so it is hidden together with that item
    // for an operator without the right.
    QAction *n8 = m_popup->addSeparator();
    n8->setObjectName(QStringLiteral("N8"));
    n8->setProperty("code", 1010);
    perform(popupItem(QStringLiteral("清理手牌"), QStringLiteral("pmQLCZ"), 1010), &TfrmM_MQTXF::CancelKDCZ);
    QAction *sep3 = m_popup->addSeparator();
    sep3->setObjectName(QStringLiteral("mnuSep3"));
    // mnuSep3 has no code. It stays hidden, and ApplyPermissions hides it again after its pass.
    sep3->setVisible(false);
    perform(popupItem(QStringLiteral("挂账付款"), QStringLiteral("pmGZFK"), 1012), &TfrmM_MQTXF::creditAccounts);
    perform(popupItem(QStringLiteral("积分兑换"), QStringLiteral("pmJFDH"), 1014), &TfrmM_MQTXF::exchangePoints);
    perform(popupItem(QStringLiteral("冲销错误消费"), QStringLiteral("pmCZ"), 1013), &TfrmM_MQTXF::reverseEntries);
    // No card is selected yet, so the popup starts with the no-selection rules.
    applyPopupRules(board::noSelectionRules());
}

void TfrmM_MQTXF::buildFilterMenu() {
    m_filterMenu = new QMenu(m_filterButton);
    m_filterMenu->setObjectName(QStringLiteral("pmGL"));
    struct Item {
        const char *name;
        const char *caption;
        int state;
    };
    // A state of -1 means every state; that item gets no icon, and setStateFilter passes -1 on to
    // the loader.
    static const Item kItems[] = {{"glQB", "所有状态", -1},
                                  {"glKX", "空闲状态", handcards::Free},
                                  {"glXF", "消费状态", handcards::Consuming},
                                  {"glKD", "开单状态", handcards::Opened},
                                  {"glYD", "预订状态", handcards::Reserved}};
    for (const Item &i : kItems) {
        const QString caption = QString::fromUtf8(i.caption);
        QAction *a = m_filterMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(i.name));
        if (i.state >= 0)
            a->setIcon(boardicons::handCard(i.state, 16));
        // state and caption are copied into the lambda. The inner lambda may capture them by
        // reference because act runs it before the outer lambda returns.
        const int state = i.state;
        connect(a, &QAction::triggered, this,
                [this, state, caption] { act(QStringLiteral("读取手牌"), [&] { setStateFilter(state, caption); }); });
    }
    m_filterButton->setMenu(m_filterMenu);
}

// Only objects that carry a code property are touched: toolbar buttons are enabled or disabled,
// and popup items are shown or hidden. The filter, refresh and lines buttons have no code and stay
// as they are.
void TfrmM_MQTXF::ApplyPermissions() {
    for (QToolButton *b : findChildren<QToolButton *>()) {
        const QVariant code = b->property("code");
        if (code.isValid())
            b->setEnabled(m_ctx.HasPermission(code.toInt()));
    }
    for (QAction *a : m_popup->actions()) {
        const QVariant code = a->property("code");
        if (code.isValid())
            a->setVisible(m_ctx.HasPermission(code.toInt()));
    }
    for (QAction *a : m_popup->actions())
        if (a->objectName() == QStringLiteral("mnuSep3"))
            a->setVisible(false);
}

// --- loading -----------------------------------------------------------------------------------

void TfrmM_MQTXF::ReloadBoard() {
    // Reloads the rooms, drops the room filter and resets the state filter to all states, which
    // loads every card. Errors propagate to the caller's act.
    m_rooms->setRooms(handcards::rooms(m_ctx.database()));
    m_roomFilter.clear();
    setStateFilter(-1, QStringLiteral("所有状态"));
}

// Repainting is suspended while the rows load. If the load throws, repainting is turned back on
// and the exception is rethrown, so the caller's guard reports it and the list stays usable.
void TfrmM_MQTXF::LoadHandCards(const QString &room, int state) {
    m_cardList->setUpdatesEnabled(false);
    QList<handcards::CardRow> rows;
    try {
        rows = handcards::load(m_ctx.database(), room, state);
    } catch (...) {
        m_cardList->setUpdatesEnabled(true);
        throw;
    }
    m_cards->setCards(std::move(rows));
    m_cardList->setUpdatesEnabled(true);
    // The list was emptied: nothing is selected any more.
    cardSelectionChanged();
}

// The button shows the chosen filter before the load, and the stored state is combined with the
// current room filter.
void TfrmM_MQTXF::setStateFilter(int state, const QString &caption) {
    m_filterButton->setText(caption);
    m_filterButton->setIcon(state >= 0 ? QIcon(boardicons::handCard(state, 16)) : QIcon());
    m_filterButton->setAccessibleName(caption);
    m_stateFilter = state;
    LoadHandCards(m_roomFilter, m_stateFilter);
}

// A cleared selection leaves the filter unchanged. The room filter is stored before the load, so
// it stays on the new room even if the load fails.
void TfrmM_MQTXF::roomSelected() {
    const QModelIndexList sel = m_roomList->selectionModel()->selectedIndexes();
    if (sel.isEmpty())
        return;
    m_roomFilter = m_rooms->room(sel.first().row()).no;
    act(QStringLiteral("读取手牌"), [this] { LoadHandCards(m_roomFilter, m_stateFilter); });
}

// With no selection, the popup gets the no-selection rules and the grid gets the empty bill.
// Otherwise the card is read again from the database: its stored state decides the popup rules,
// and only a Consuming card passes its bill to the grid. A card that is no longer found leaves the
// popup rules as they were and shows the empty bill.
void TfrmM_MQTXF::cardSelectionChanged() {
    const QModelIndexList sel = m_cardList->selectionModel()->selectedIndexes();
    if (sel.isEmpty()) {
        applyPopupRules(board::noSelectionRules());
        m_linesCaption->setText(board::linesCaption({}));
        act(QStringLiteral("读取消费记录"), [this] { showLines({}); });
        return;
    }
    const QString no = m_cards->card(sel.first().row()).no;
    m_linesCaption->setText(board::linesCaption(no));
    act(QStringLiteral("读取消费记录"), [this, no] {
        QString bill;
        if (const auto card = handcards::find(m_ctx.database(), no)) {
            applyPopupRules(board::popupRules(card->state));
            if (card->state == handcards::Consuming)
                bill = card->bill;
        }
        showLines(bill);
    });
}

void TfrmM_MQTXF::showLines(const QString &bill) {
    m_grid->gridModel()->setRows(handcards::boardLines(m_ctx.database(), bill));
}

// The rules are kept in m_rules and applied by object name. Enabling here and hiding in
// ApplyPermissions are independent, so a visible item can be disabled.
void TfrmM_MQTXF::applyPopupRules(const board::PopupRules &r) {
    m_rules = r;
    const std::pair<const char *, bool> items[] = {{"pmKHKD", r.open},  {"pmXF", r.consume}, {"pmJZ", r.checkout},
                                                   {"pmYD", r.reserve}, {"pmBD", r.merge},   {"pmCD", r.split},
                                                   {"pmQLCZ", r.clear}};
    for (const auto &[name, enabled] : items)
        for (QAction *a : m_popup->actions())
            if (a->objectName() == QLatin1String(name))
                a->setEnabled(enabled);
}

// The grid and its caption are shown or hidden together. Icon index 0 goes with the grid shown and
// index 1 with it hidden.
void TfrmM_MQTXF::toggleLines() {
    const bool show = !m_grid->isVisible();
    m_grid->setVisible(show);
    m_linesCaption->setVisible(show);
    m_linesSwitch->setIcon(boardicons::linesSwitch(show ? 0 : 1));
    m_linesSwitch->setText(show ? QStringLiteral("隐藏消费记录") : QStringLiteral("显示消费记录"));
    m_linesSwitch->setToolTip(m_linesSwitch->text());
    m_linesSwitch->setAccessibleName(m_linesSwitch->text());
}

// --- repainting --------------------------------------------------------------------------------

void TfrmM_MQTXF::UpdateSPZT2(const QString &card, int state) {
    // setState returns every model row that holds this card, possibly none. Popup rules and lines
    // are refreshed only when the selected row is among them; if the card sits in row 3 while row
    // 5 is selected, only the repaint happens.
    const QList<int> rows = m_cards->setState(card, state);
    const QModelIndexList sel = m_cardList->selectionModel()->selectedIndexes();
    if (sel.isEmpty() || !rows.contains(sel.first().row()))
        return;
    applyPopupRules(board::popupRules(state));
    // The selected card's lines follow its new state; a failure here leaves the old ones.
    try {
        QString bill;
        if (state == handcards::Consuming)
            if (const auto c = handcards::find(m_ctx.database(), card))
                bill = c->bill;
        showLines(bill);
    } catch (...) {
        // The failure is only logged here. The operator gets no prompt, and the grid keeps its
        // previous lines.
        guard::logOnly(QStringLiteral("读取消费记录"), std::current_exception());
    }
}

// The state changes only when the card is currently in one of the from states. A false result
// means it was not, so the card is read again to show its real state. A thrown error is logged,
// shown as kStateChangeFailed, and also returns false.
bool TfrmM_MQTXF::UpdateSPZT(const QString &card, int state, std::initializer_list<int> from) {
    bool changed = false;
    try {
        changed = handcards::changeState(m_ctx.database(), card, state, from);
    } catch (...) {
        guard::logOnly(QStringLiteral("更改手牌状态"), std::current_exception());
        m_ctx.prompts->error(kStateChangeFailed);
        return false;
    }
    if (changed)
        UpdateSPZT2(card, state);
    else
        act(QStringLiteral("读取手牌"), [&] { refreshCard(card); });
    return changed;
}

// A card that is no longer found in the database leaves the board as it is.
void TfrmM_MQTXF::refreshCard(const QString &no) {
    if (const auto c = handcards::find(m_ctx.database(), no))
        UpdateSPZT2(no, c->state);
}

// --- actions -----------------------------------------------------------------------------------

bool TfrmM_MQTXF::act(const QString &what, const std::function<void()> &fn) {
    return guard::run(m_ctx, what, fn);
}

bool TfrmM_MQTXF::permitted(int code) {
    return outcome::show(m_ctx, this, navigation::permit(m_ctx, code));
}

// The right is checked first. A refusal is shown, and fn never runs.
bool TfrmM_MQTXF::act(int code, const QString &what, const std::function<void()> &fn) {
    return permitted(code) && act(what, fn);
}

// The selected number is trimmed before handcards::select judges the selection, which receives
// nothingSelected for the empty case. Any outcome that is not a success is shown, and nullopt is
// returned.
std::optional<handcards::Card> TfrmM_MQTXF::selectedCard(const QString &nothingSelected) {
    const QModelIndexList sel = m_cardList->selectionModel()->selectedIndexes();
    const bool selected = !sel.isEmpty();
    const QString number = selected ? m_cards->card(sel.first().row()).no.trimmed() : QString();
    handcards::Selection s = handcards::select(m_ctx.database(), selected, number, nothingSelected);
    if (!outcome::show(m_ctx, this, s.outcome))
        return std::nullopt;
    return s.card;
}

// Double-click and Enter act only when exactly one index is selected, and the action is chosen
// from the state cached in the model.
void TfrmM_MQTXF::cardActivated() {
    const QModelIndexList sel = m_cardList->selectionModel()->selectedIndexes();
    if (sel.size() != 1)
        return;
    // The action itself, not its toolbar item: an operator without the right is told so.
    switch (board::actionFor(m_cards->card(sel.first().row()).state)) {
    case board::Action::Consume:
        consume();
        break;
    case board::Action::Reserve:
        reserve();
        break;
    case board::Action::Open:
        openBill();
        break;
    }
}

// Enter and Return are consumed here; every other key goes on to normal handling.
bool TfrmM_MQTXF::eventFilter(QObject *obj, QEvent *ev) {
    if (obj == m_cardList && ev->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(ev)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cardActivated();
            return true;
        }
    }
    return QWidget::eventFilter(obj, ev);
}

// A claim whose value is "reserved" opens the reservation instead of a bill. Any other failed
// claim is shown, and the card is re-read. On success the card is painted as Opened before the
// bill dialog opens, and it is re-read after the dialog closes to pick up what the dialog left.
void TfrmM_MQTXF::openBill() {
    act(1001, QStringLiteral("客户开单"), [this] {
        const auto card = selectedCard(board::nothingSelectedText(board::Action::Open));
        if (!card)
            return;
        const Outcome claim = handcards::claimForOpening(m_ctx.database(), card->no);
        if (claim.value == QStringLiteral("reserved")) {
            openReservation(card->no);
            return;
        }
        if (!outcome::show(m_ctx, this, claim)) {
            refreshCard(card->no);
            return;
        }
        UpdateSPZT2(card->no, handcards::Opened);
        OpenBillDialog(m_ctx, card->no, window());
        refreshCard(card->no);
    });
}

// ShowConsumption returns the card's new state. A negative value means none was reported, so the
// card is read from the database instead.
void TfrmM_MQTXF::consume() {
    act(1002, QStringLiteral("消费"), [this] {
        const auto card = selectedCard(board::nothingSelectedText(board::Action::Consume));
        if (!card || !outcome::show(m_ctx, this, board::checkConsume(*card)))
            return;
        const int state = ShowConsumption(m_ctx, card->no, window());
        if (state >= 0)
            UpdateSPZT2(card->no, state);
        else
            refreshCard(card->no);
    });
}

// A result of 1 reloads every card with no room or state filter. The stored filters and the filter
// button's caption are left as they were.
void TfrmM_MQTXF::checkout() {
    act(1003, QStringLiteral("结帐"), [this] {
        const auto card = selectedCard(board::kCheckoutNothingSelected);
        if (!card || !outcome::show(m_ctx, this, board::checkCheckout(*card)))
            return;
        // A settled group frees cards that may be anywhere on the board: every card is shown again.
        if (ShowCheckout(m_ctx, card->no, window()) == 1)
            LoadHandCards(QString(), -1);
    });
}

// A successful claim marks the card Opened and then opens the reservation. A "reserved" result
// opens the existing reservation unchanged. Any other failure is shown, the card is re-read, and
// nothing opens.
void TfrmM_MQTXF::reserve() {
    act(1004, QStringLiteral("预订"), [this] {
        const auto card = selectedCard(board::nothingSelectedText(board::Action::Reserve));
        if (!card || !outcome::show(m_ctx, this, board::checkReserve(*card)))
            return;
        // A free card is claimed for the window; a reserved one shows its reservation.
        const Outcome claim = handcards::claimForOpening(m_ctx.database(), card->no);
        if (claim.ok)
            UpdateSPZT2(card->no, handcards::Opened);
        else if (claim.value != QStringLiteral("reserved")) {
            outcome::show(m_ctx, this, claim);
            refreshCard(card->no);
            return;
        }
        openReservation(card->no);
    });
}

void TfrmM_MQTXF::openReservation(const QString &no) {
    ShowReservation(m_ctx, no, window());
    refreshCard(no);
}

// The clean-up's outcome is shown whether it succeeded or not, and the card is then re-read.
void TfrmM_MQTXF::CancelKDCZ() {
    act(1010, QStringLiteral("清理手牌"), [this] {
        const auto card = selectedCard(board::kClearNothingSelected);
        if (!card)
            return;
        outcome::show(m_ctx, this, handcards::CancelKDCZ(m_ctx, card->no));
        refreshCard(card->no);
    });
}

// Merging and splitting change no card's state; the selected card's lines are shown again.
void TfrmM_MQTXF::mergeBills() {
    // The right is checked outside act. The merge window gets the selected number, which is empty
    // when nothing is selected, and only the reload of the lines is guarded.
    if (!permitted(1005))
        return;
    ShowMergeWindow(m_ctx, selectedNumber(), window());
    act(QStringLiteral("合并账单"), [this] { cardSelectionChanged(); });
}

void TfrmM_MQTXF::splitBill() {
    if (!permitted(1006))
        return;
    ShowSplitWindow(m_ctx, selectedNumber(), window());
    act(QStringLiteral("拆分账单"), [this] { cardSelectionChanged(); });
}

// Reads the model only, with no database lookup, and returns an empty string when no card is
// selected.
QString TfrmM_MQTXF::selectedNumber() const {
    const QModelIndexList sel = m_cardList->selectionModel()->selectedIndexes();
    return sel.isEmpty() ? QString() : m_cards->card(sel.first().row()).no.trimmed();
}

// This and the four wrappers below only check the right and open their window; the board is not
// reloaded afterwards.
void TfrmM_MQTXF::sendSms() {
    act(1007, QStringLiteral("发送短信"), [this] { ShowBulkSms(m_ctx, window()); });
}

void TfrmM_MQTXF::creditAccounts() {
    act(1012, QStringLiteral("挂账付款"), [this] { ShowCreditAccounts(m_ctx, window()); });
}

void TfrmM_MQTXF::reverseEntries() {
    act(1013, QStringLiteral("冲销错误消费"), [this] { ShowReversal(m_ctx, window()); });
}

void TfrmM_MQTXF::exchangePoints() {
    act(1014, QStringLiteral("积分兑换"), [this] { ShowPointsExchange(m_ctx, window()); });
}

void TfrmM_MQTXF::queryCards() {
    act(1015, QStringLiteral("会员卡查询"), [this] { ShowCardBalanceQuery(m_ctx, window()); });
}

// The handover must return 1 before the login dialog appears. A new login emits operatorChanged,
// and an abandoned one emits loginAbandoned.
void TfrmM_MQTXF::handover() {
    if (!permitted(1011) || ShowShiftHandover(m_ctx, window()) != 1)
        return;
    // Both go through the event loop: the main window replaces this board when it shows itself.
    if (ShowLogin(m_ctx, window()))
        emit operatorChanged();
    else
        emit loginAbandoned();
}

// checkQuickOpen returns the card number in value. After the bill opens, the list reloads with the
// current filters. The card is selected only if it passes those filters, because rowOf returns a
// negative row otherwise.
void TfrmM_MQTXF::runQuickOpen() {
    act(QStringLiteral("快速开单"), [this] {
        const Outcome check = billing::checkQuickOpen(m_ctx, m_quick->text());
        if (outcome::show(m_ctx, this, check)) {
            const QString no = check.value;
            QuickOpenBill(m_ctx, no, window(), handcards::Free);
            LoadHandCards(m_roomFilter, m_stateFilter);
            const int row = m_cards->rowOf(no);
            if (row >= 0)
                m_cardList->setCurrentIndex(m_cards->index(row));
        }
    });
    // Focus and selection return to the field whatever happened, so the next number typed replaces
    // the old one.
    m_quick->setFocus();
    m_quick->selectAll();
}

// --- reservation watch -------------------------------------------------------------------------

void TfrmM_MQTXF::reservationTick() {
    // m_ticks counts 0 to 60. The check runs on the tick that finds 60, about once a minute, and
    // every path below resets the count to 0.
    if (m_ticks < kTicksPerCheck) {
        ++m_ticks;
        return;
    }
    // Never ask over another window the operator is working in, nor while a long job runs: try
    // again in a minute.
    if (QApplication::activeModalWidget() || longjob::running()) {
        m_ticks = 0;
        return;
    }
    // The timer is stopped while the check runs, so no tick fires during its questions; it
    // restarts afterwards even if the check failed.
    m_timer->stop();
    act(QStringLiteral("预订检查"), [this] { reservationCheck(); });
    m_ticks = 0;
    m_timer->start();
}

// Each overdue reservation is asked about in turn. Yes clears it and frees the card, or re-reads
// the card if the clearing did not happen; no keeps the reservation.
void TfrmM_MQTXF::reservationCheck() {
    Database &db = m_ctx.database();
    const QList<handcards::Overdue> overdue = handcards::overdueReservations(db, m_ctx.clock->now());
    for (const handcards::Overdue &r : overdue) {
        if (m_ctx.prompts->ask(handcards::overdueQuestion(r.card))) {
            if (handcards::clearReservation(db, r))
                UpdateSPZT2(r.card, handcards::Free);
            else
                refreshCard(r.card);
        } else {
            handcards::keepReservation(db, r);
        }
    }
}
