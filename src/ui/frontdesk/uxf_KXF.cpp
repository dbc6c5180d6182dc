// Consumption entry: the window where a hand card's open bill gets its lines and its order.
#include "frontdesk/uxf_KXF.h"

#include "frontdesk/billlines.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/uJB_Selfwyxx.h"
#include "frontdesk/uXF_Reason.h"
#include "printing/receiptprinter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Columns of the line grid.
enum LineColumn { ColName, ColUnit, ColPrice, ColNum, ColCost, ColRebate, ColRealPay, ColAttendant, ColOrdered };

// The ID column name used in both the item rows and the line rows.
const QString kId = QStringLiteral("ID");

// Read-only header fields with ClickFocus, so Tab and Enter pass over them.
QLineEdit *headerEdit(const QString &name, QWidget *parent) {
    QLineEdit *e = forms::lineEdit(name, parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    e->setMinimumWidth(110);
    return e;
}
} // namespace

// The quantity cell's editor: whole numbers only, so a minus sign is never taken. It remembers the
// open editor so that "下单" can post a quantity still being typed, and a close can drop it.
class Tfrmxf_KXF::QuantityEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The validator accepts 0 to 8 digits, at most 99999999, so a sign or decimal point cannot be
    // typed. The editor is recorded so post() and drop() can reach it.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("edtNum"));
        e->setAccessibleName(QStringLiteral("数 量"));
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), e));
        m_editor = e;
        return e;
    }
    // Selecting the text lets the first key replace the stored quantity.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        auto *e = static_cast<QLineEdit *>(editor);
        e->setText(index.data(Qt::EditRole).toString());
        e->selectAll();
    }
    // An empty or unchanged entry is not written, and m_taken keeps its value. Otherwise setData's
    // result is kept. Through setEditing (796) that result is commitQuantity's ran && ok, so a
    // refused quantity makes post() return false.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override {
        const QString typed = static_cast<QLineEdit *>(editor)->text();
        if (typed.isEmpty() || typed.toLongLong() == index.data(Qt::EditRole).toLongLong())
            return;
        m_taken = model->setData(index, typed.toLongLong(), Qt::EditRole);
    }
    // m_editor is cleared only when the tracked editor is the one going away.
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override {
        if (editor == m_editor)
            m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    // Writes what is being typed; false when the write was refused.
    bool post() {
        m_taken = true;
        if (QLineEdit *e = m_editor) {
            emit commitData(e);
            if (m_editor)
                emit closeEditor(m_editor);
        }
        return m_taken;
    }
    // RevertModelCache closes the editor without setModelData, so the typed text is discarded.
    void drop() {
        if (QLineEdit *e = m_editor)
            emit closeEditor(e, QAbstractItemDelegate::RevertModelCache);
    }

private:
    // Mutable because the delegate's overrides are const.
    mutable QPointer<QLineEdit> m_editor;
    mutable bool m_taken = true;
};

// m_state starts at the header's state and is updated by addItem, deleteLine and done(), so the
// caller can read it after closing.
Tfrmxf_KXF::Tfrmxf_KXF(AppContext &ctx, const consumption::Header &header, QWidget *parent)
    : WindowBase(ctx, parent), m_header(header), m_state(header.state) {
    setObjectName(QStringLiteral("Tfrmxf_KXF"));
    setWindowTitle(QStringLiteral("当前消费"));
    setLoadCaption(QStringLiteral("加载消费项目"));

    // The card and its room.
    QLineEdit *card = headerEdit(QStringLiteral("fedtCZH"), this);
    QLineEdit *cardType = headerEdit(QStringLiteral("fedtCZLX"), this);
    QLineEdit *room = headerEdit(QStringLiteral("fedtFJH"), this);
    QLineEdit *roomName = headerEdit(QStringLiteral("fedtFJLX"), this);
    card->setText(header.card);
    cardType->setText(header.cardType);
    room->setText(header.room);
    roomName->setText(header.roomName);
    auto *top = new QHBoxLayout;
    for (const auto &[caption, edit] :
         {std::pair{QStringLiteral("手 牌 号:"), card}, std::pair{QStringLiteral("手牌类型:"), cardType},
          std::pair{QStringLiteral("房 间 号:"), room}, std::pair{QStringLiteral("房间名称:"), roomName}}) {
        top->addWidget(forms::label(caption, edit, this));
        top->addWidget(edit);
        top->addSpacing(10);
    }
    top->addStretch();

    // The items, filtered by short code and category.
    auto *itemPage = new QWidget;
    m_tm = forms::lineEdit(QStringLiteral("edtTM"), itemPage);
    m_category = forms::comboBox(QStringLiteral("cmbItemFL"), itemPage);
    m_tm->setMinimumWidth(70);
    m_category->setMinimumWidth(100);
    m_itemGrid = new DataGrid(itemPage);
    m_itemGrid->setObjectName(QStringLiteral("DBGridEh2"));
    m_itemGrid->setAccessibleName(QStringLiteral("项目列表"));
    m_itemGrid->gridModel()->setColumns({
        {QStringLiteral("商品名称"), QStringLiteral("Description")},
        {QStringLiteral("简 称"), QStringLiteral("TM")},
        {QStringLiteral("单 价"), QStringLiteral("UnitPrice"), GridColumn::Money},
    });
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(forms::label(QStringLiteral("商品简称:"), m_tm, itemPage));
    filterRow->addWidget(m_tm, 1);
    filterRow->addWidget(forms::label(QStringLiteral("商品分类:"), m_category, itemPage));
    filterRow->addWidget(m_category, 1);
    auto *itemLayout = new QVBoxLayout(itemPage);
    itemLayout->setContentsMargins(6, 6, 6, 6);
    itemLayout->addLayout(filterRow);
    itemLayout->addWidget(m_itemGrid, 1);
    auto *tabs = new QTabWidget(this);
    tabs->addTab(itemPage, QStringLiteral("项目列表"));

    m_add = forms::button(QStringLiteral("增加(&A)>>"), QStringLiteral("fbtnAdd"), this);

    // The bill's lines: only the quantity of an unordered line can be typed.
    m_lineGrid = new DataGrid(this);
    m_lineGrid->setObjectName(QStringLiteral("DBGridEh1"));
    m_lineGrid->setAccessibleName(QStringLiteral("消费明细"));
    GridModel *lines = m_lineGrid->gridModel();
    lines->setColumns({
        billlines::itemColumn(QStringLiteral("消费项目名称")),
        {QStringLiteral("单位"), QStringLiteral("Unit")},
        {QStringLiteral("单 价"), QStringLiteral("Price"), GridColumn::Money, true},
        {QStringLiteral("数 量"), QStringLiteral("Num"), GridColumn::Integer, true},
        {QStringLiteral("应收金额"), QStringLiteral("Cost"), GridColumn::Money, true},
        {QStringLiteral("折扣(%)"), QStringLiteral("Rebate"), GridColumn::Integer},
        {QStringLiteral("实收金额"), QStringLiteral("RealPay"), GridColumn::Money, true},
        {QStringLiteral("服务员"), QStringLiteral("XFFWBH")},
        billlines::orderedColumn(),
    });
    lines->setFooter(true);
    lines->setRowColor(billlines::rowColor);
    // Only the 数量 column is editable, and only on a line the rules allow. The edit is written
    // through commitQuantity, whose return value decides whether the model accepts it.
    lines->setEditing([](const RowSet &rs, int row,
                         int column) { return column == ColNum && consumption::rulesFor(rs, row).quantityEditable; },
                      [this](int row, int, const QVariant &value) { return commitQuantity(row, value); });
    m_quantity = new QuantityEditor(m_lineGrid);
    m_lineGrid->setItemDelegateForColumn(ColNum, m_quantity);
    // AnyKeyPressed lets typing a digit on a quantity cell start editing at once.
    m_lineGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    m_modiAttendant = new QAction(QStringLiteral("修改服务员"), m_lineGrid);
    m_modiAttendant->setObjectName(QStringLiteral("nModiFWBH"));
    m_lineGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_lineGrid->addAction(m_modiAttendant);

    m_return = forms::button(QStringLiteral("退下单项目"), QStringLiteral("btnTC"), this);
    m_gift = forms::button(QStringLiteral("赠送"), QStringLiteral("btnZC"), this);
    m_delete = forms::button(QStringLiteral("删除"), QStringLiteral("fbtnDel"), this);
    m_print = forms::checkBox(QStringLiteral("前台打印"), QStringLiteral("chkPrint"), this);
    m_print->setChecked(true);
    m_ok = forms::button(QStringLiteral("下单(&F3)"), QStringLiteral("fbtnOk"), this);
    m_cancel = forms::button(QStringLiteral("关闭(&C)"), QStringLiteral("fbtnCancel"), this);

    auto *lineButtons = new QHBoxLayout;
    for (QPushButton *b : {m_return, m_gift, m_delete})
        lineButtons->addWidget(b);
    lineButtons->addStretch();
    lineButtons->addWidget(m_print);
    lineButtons->addSpacing(8);
    lineButtons->addWidget(m_ok);
    lineButtons->addWidget(m_cancel);
    auto *right = new QVBoxLayout;
    right->addWidget(m_lineGrid, 1);
    right->addLayout(lineButtons);
    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_add);
    middle->addStretch();
    auto *body = new QHBoxLayout;
    body->addWidget(tabs, 3);
    body->addLayout(middle);
    body->addLayout(right, 8);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(body, 1);
    resize(1240, 640);

    connect(m_tm, &QLineEdit::textChanged, this, [this] { applyItemFilter(false); });
    // true here means a category change, which applyItemFilter uses to decide where the focus
    // goes.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] { applyItemFilter(true); });
    // Enter in the short code goes on to the items; Enter or a double-click there adds the item.
    forms::enterMovesFocus(this, {{m_tm}, m_itemGrid});
    connect(m_itemGrid, &DataGrid::rowActivated, this, [this] { addItem(); });
    connect(m_lineGrid, &DataGrid::currentDataRowChanged, this, [this] { applyRules(); });
    connect(m_add, &QPushButton::clicked, this, &Tfrmxf_KXF::addItem);
    connect(m_return, &QPushButton::clicked, this, &Tfrmxf_KXF::returnLine);
    connect(m_gift, &QPushButton::clicked, this, &Tfrmxf_KXF::toggleGift);
    connect(m_delete, &QPushButton::clicked, this, &Tfrmxf_KXF::deleteLine);
    connect(m_modiAttendant, &QAction::triggered, this, &Tfrmxf_KXF::changeAttendant);
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxf_KXF::placeOrder);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // F3 clicks 下单 and so runs placeOrder with the same checks as the button.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(f3, &QShortcut::activated, m_ok, &QPushButton::click);
    // Before any lines are loaded, the line buttons take the rules for having no current line.
    applyRules();
}

Tfrmxf_KXF::~Tfrmxf_KXF() = default;

void Tfrmxf_KXF::firstLoad() {
    loadItems();
    loadLines();
    m_tm->setFocus();
}

// The signal blocker keeps the category refill from running applyItemFilter for every added item.
// Each category's flh is stored as its item data. Item rows are built in m_items order, with
// prices in fen, which the filter relies on.
void Tfrmxf_KXF::loadItems() {
    Database &db = m_ctx.database();
    {
        const QSignalBlocker block(m_category);
        m_category->clear();
        for (const consumption::Category &c : consumption::categories(db))
            m_category->addItem(c.name, c.flh);
        m_category->setCurrentIndex(0);
    }
    m_items = consumption::items(db);
    RowSet rows;
    rows.columns = {kId, QStringLiteral("Description"), QStringLiteral("TM"), QStringLiteral("UnitPrice")};
    for (const consumption::Item &item : m_items)
        rows.rows.push_back({item.id, item.name, item.shortCode, item.price.fen()});
    m_itemGrid->gridModel()->setRows(rows);
    applyItemFilter(false);
}

// The filter reads m_items by source row, which is only correct while the grid rows stay in
// m_items order. After filtering, the first visible item is made current.
void Tfrmxf_KXF::applyItemFilter(bool fromCategory) {
    const QString flh = m_category->currentData().toString();
    const QString code = m_tm->text();
    // Rows of the item grid are the items in the same order.
    m_itemGrid->gridModel()->setFilter(
        [this, flh, code](const RowSet &, int r) { return consumption::itemMatches(m_items.at(r), flh, code); });
    m_itemGrid->setCurrentDataRow(0);
    // A choice of category hands the focus back to the short code, except when it narrows on its own.
    const bool everyCategory = m_category->currentIndex() <= 0;
    // The focus returns to the short code after a category change only when the choice is every
    // category, or a code is already typed. For a specific category with an empty code, the focus
    // stays on the combo.
    if (fromCategory && (everyCategory || !code.isEmpty())) {
        m_tm->setFocus();
        if (everyCategory && code.isEmpty())
            m_tm->selectAll();
    }
}

// keep is selectLine when non-zero, otherwise the current line's ID. A selectLine of -1, which
// addItem and deleteLine pass, matches no line with a positive ID, so the last line becomes
// current. For IDs 4, 8, 11 and keep 8, row 1 is selected.
void Tfrmxf_KXF::loadLines(qint64 selectLine) {
    const qint64 keep = selectLine != 0 ? selectLine : currentLineId();
    m_lines = consumption::lines(m_ctx.database(), m_header.bill);
    m_lineGrid->gridModel()->setRows(m_lines);
    int row = m_lines.size() - 1; // a new line is the last one
    for (int r = 0; r < m_lines.size(); ++r)
        if (m_lines.value(r, kId).toLongLong() == keep)
            row = r;
    m_lineGrid->setCurrentDataRow(m_lineGrid->gridModel()->viewRowOf(row));
    applyRules();
}

// Maps the grid's view row to the source row, because m_lines is indexed by source rows.
int Tfrmxf_KXF::currentLineRow() const {
    return m_lineGrid->gridModel()->sourceRow(m_lineGrid->currentDataRow());
}

// 0 means no current line; toggleGift and deleteLine stop on it.
qint64 Tfrmxf_KXF::currentLineId() const {
    const int row = currentLineRow();
    return row < 0 ? 0 : m_lines.value(row, kId).toLongLong();
}

void Tfrmxf_KXF::applyRules() {
    const consumption::LineRules rules = consumption::rulesFor(m_lines, currentLineRow());
    m_return->setEnabled(rules.canReturn);
    m_delete->setEnabled(rules.canDelete);
    m_modiAttendant->setEnabled(rules.canChangeAttendant);
    m_gift->setEnabled(rules.canGift);
    m_gift->setText(rules.giftCaption);
    m_gift->setAccessibleName(rules.giftCaption);
}

// The outcome starts as declined. When the guard stops, the result is not written, nothing is
// shown and false is returned. Otherwise the outcome is copied to result before it is shown, and
// the return value is what outcome::show reports.
bool Tfrmxf_KXF::run(const QString &what, const std::function<Outcome()> &op, Outcome *result) {
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, what, [&] { o = op(); }))
        return false;
    if (result)
        *result = o;
    return outcome::show(m_ctx, this, o);
}

// row indexes m_lines directly. The returned ran && ok is what the delegate stores as m_taken, so
// it decides whether a pending 下单 goes on. The reload is given the line's ID so the cursor stays
// on the edited line.
bool Tfrmxf_KXF::commitQuantity(int row, const QVariant &value) {
    const qint64 id = m_lines.value(row, kId).toLongLong();
    Outcome o = Outcome::declined();
    const bool ran = guard::run(m_ctx, QStringLiteral("修改数量"),
                                [&] { o = consumption::setQuantity(m_ctx, id, value.toLongLong()); });
    // The view is still committing its editor: the refusal and the new amounts (or, after a
    // refusal, the stored quantity again) come on the next turn of the event loop.
    QMetaObject::invokeMethod(
        this,
        [this, id, o] {
            outcome::show(m_ctx, this, o);
            guard::run(m_ctx, QStringLiteral("加载消费明细"), [&] { loadLines(id); });
        },
        Qt::QueuedConnection);
    return ran && o.ok;
}

// With no current item, item is null and ID 0 is sent to checkAdd and addLine for them to refuse.
// A non-empty o.value is the card's new state. loadLines(-1) then selects the last line, which is
// the one just added.
void Tfrmxf_KXF::addItem() {
    const int row = m_itemGrid->gridModel()->sourceRow(m_itemGrid->currentDataRow());
    const consumption::Item *item = row >= 0 ? &m_items.at(row) : nullptr;
    QString attendant;
    // The attendant is asked for only once the item can be sold.
    Outcome check;
    if (!run(
            QStringLiteral("增加消费项目"), [&] { return consumption::checkAdd(m_ctx, item ? item->id : 0); }, &check))
        return;
    // A service is added only with the attendant who serves it.
    if (item && item->service && SelectAttendant(m_ctx, this, attendant) != 1)
        return;
    Outcome o;
    if (!run(
            QStringLiteral("增加消费项目"),
            [&] { return consumption::addLine(m_ctx, m_header, item ? item->id : 0, attendant); }, &o))
        return;
    if (!o.value.isEmpty())
        m_state = o.value.toInt();
    guard::run(m_ctx, QStringLiteral("加载消费明细"), [this] { loadLines(-1); });
}

// A line whose ItemFlag is non-zero cannot be returned. The buttons are refreshed in case they
// were stale. The returnable quantity is read before the reason dialog, which needs to be accepted
// with a non-blank reason and a quantity of at least 1.
void Tfrmxf_KXF::returnLine() {
    const int row = currentLineRow();
    if (row < 0)
        return;
    if (m_lines.value(row, QStringLiteral("ItemFlag")).toInt() != 0) {
        applyRules();
        return;
    }
    const qint64 id = m_lines.value(row, kId).toLongLong();
    qint64 returnable = 0;
    if (!guard::run(m_ctx, QStringLiteral("退下单项目"),
                    [&] { returnable = consumption::returnable(m_ctx.database(), id); }))
        return;
    TfrmXF_Reason dialog(m_ctx, returnable, this);
    if (modal::exec(dialog) != QDialog::Accepted || dialog.reason().trimmed().isEmpty() || dialog.quantity() < 1)
        return;
    run(QStringLiteral("退下单项目"), [&] {
        Outcome o = consumption::returnLine(m_ctx, id, dialog.quantity(), dialog.reason());
        o.focus.clear(); // the dialog that had the fields is gone
        return o;
    });
    // The lines are reloaded whether the return was refused or not, keeping the cursor on the same
    // line.
    guard::run(m_ctx, QStringLiteral("加载消费明细"), [&] { loadLines(id); });
}

void Tfrmxf_KXF::toggleGift() {
    const qint64 id = currentLineId();
    if (id == 0)
        return;
    // The same call toggles the line either way; the reload then refreshes the caption through
    // applyRules.
    run(QStringLiteral("赠送"), [&] { return consumption::toggleGift(m_ctx, id); });
    guard::run(m_ctx, QStringLiteral("加载消费明细"), [&] { loadLines(id); });
}

void Tfrmxf_KXF::deleteLine() {
    const qint64 id = currentLineId();
    if (id == 0)
        return;
    // Any half-typed quantity is discarded first so it cannot be committed for a line being
    // deleted. The state changes only when the delete succeeded and returned a value. Reloading
    // with -1 lands on the last line, because the deleted ID is gone.
    m_quantity->drop();
    Outcome o;
    if (run(
            QStringLiteral("删除"), [&] { return consumption::deleteLine(m_ctx, m_header, id); }, &o) &&
        !o.value.isEmpty())
        m_state = o.value.toInt();
    guard::run(m_ctx, QStringLiteral("加载消费明细"), [this] { loadLines(-1); });
}

void Tfrmxf_KXF::changeAttendant() {
    const int row = currentLineRow();
    // Only a line that already has its attendant (a service) gets another.
    if (row < 0 || m_lines.value(row, QStringLiteral("XFFWBH")).toString().isEmpty())
        return;
    const qint64 id = m_lines.value(row, kId).toLongLong();
    QString attendant;
    if (SelectAttendant(m_ctx, this, attendant) != 1)
        return;
    run(QStringLiteral("修改服务员"), [&] { return consumption::changeAttendant(m_ctx, id, attendant); });
    guard::run(m_ctx, QStringLiteral("加载消费明细"), [&] { loadLines(id); });
}

// On a guard stop or a refusal, the lines are reloaded so the grid shows what is stored. The value
// "empty" means nothing to order, and the window stays open.
void Tfrmxf_KXF::placeOrder() {
    // A quantity still being typed counts; a refused one stops the order.
    if (!m_quantity->post())
        return;
    consumption::Order order;
    const bool ran =
        guard::run(m_ctx, QStringLiteral("下单"), [&] { order = consumption::placeOrder(m_ctx, m_header); });
    if (!ran || !outcome::show(m_ctx, this, order.outcome)) {
        guard::run(m_ctx, QStringLiteral("加载消费明细"), [this] { loadLines(); });
        return;
    }
    if (order.outcome.value == QStringLiteral("empty"))
        return;
    // The order is committed: a printer problem is reported and the window still closes.
    if (m_print->isChecked())
        printTicket(order.ticket);
    // accept() goes through done(), which still runs the close step.
    accept();
}

// Copies the header and each line's name, price, quantity and amount into the printer's ticket. It
// returns -1 when the guard stops, otherwise whatever PrintOrderTicket reports. placeOrder ignores
// the value.
int Tfrmxf_KXF::printTicket(const consumption::Ticket &ticket) {
    receipt::OrderTicket t;
    t.handCard = m_header.card;
    t.handCardType = m_header.cardType;
    t.room = m_header.room;
    t.roomName = m_header.roomName;
    t.openedAt = m_header.openedAt;
    t.bill = m_header.bill;
    for (const consumption::TicketLine &l : ticket.lines)
        t.lines.append({l.name, l.price, l.num, l.realPay});
    t.total = ticket.total;
    int printed = -1;
    // A missing printer is reported by the printing side; a failure here is only a print failure.
    guard::run(m_ctx, QStringLiteral("打印消费单"), [&] { printed = PrintOrderTicket(m_ctx, t); });
    return printed;
}

void Tfrmxf_KXF::done(int result) {
    // Accept, reject and the window's own close all pass here. Dropping the editor first keeps a
    // half-typed quantity from being written while the window closes.
    m_quantity->drop();
    // Every close: this window's lines not ordered go, and the card's state follows what is left.
    guard::run(m_ctx, QStringLiteral("关闭消费窗口"), [this] { m_state = consumption::close(m_ctx, m_header); });
    WindowBase::done(result);
}

// Returns -1 when opening fails or is refused, without showing the window. Otherwise it returns
// window.finalState() after the close step in done() has run.
int ShowConsumption(AppContext &ctx, const QString &card, QWidget *parent) {
    consumption::Opened opened;
    if (!guard::run(ctx, QStringLiteral("打开消费窗口"), [&] { opened = consumption::open(ctx, card); }))
        return -1;
    if (!outcome::show(ctx, parent, opened.outcome))
        return -1;
    Tfrmxf_KXF window(ctx, opened.header, parent);
    modal::exec(window);
    return window.finalState();
}
