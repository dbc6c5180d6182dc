// The catalogue window: item categories, consumption items and exchange gifts on three tabs.
#include "catalogue/uXT_SPSZ.h"

#include "app/appcontext.h"
#include "catalogue/categorytab.h"
#include "catalogue/gifts.h"
#include "catalogue/items.h"
#include "catalogue/uxf_AddXFXM.h"
#include "catalogue/uxf_addItemDepotSL.h"
#include "catalogue/uxf_addLPDepotSL.h"
#include "catalogue/uxt_addzksp.h"
#include "common/datagrid.h"
#include "common/modal.h"
#include "common/outcomeview.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

// buildTab copies the callbacks out of this descriptor into its closures, so the descriptor need
// not outlive the buildTab call.
struct TfrmXT_SPSZ::ListTabDesc {
    QString pageName;
    QString gridName;
    QString gridAccessibleName;
    bool centredTitles;
    QVector<GridColumn> columns;
    // Only the captions and object names are filled here. buildTab sets each run and sets the
    // intake tool's visibility.
    ListPage::Tool add, modify, remove, intake; // captions and names; the window supplies the actions
    ListPage::Search search;                    // the same, without its action
    QString keyField;
    QString nameField;
    QString deleteQuestion; // "%1" is the name
    // Opens the add (key -1) or modify dialog; true when it saved.
    std::function<bool(AppContext &, qint64 key, QWidget *parent)> edit;
    // checkDelete's Outcome is shown before the delete question is asked. remove_ runs only after
    // that check passes and the question is confirmed.
    std::function<Outcome(AppContext &, qint64 key)> checkDelete;
    std::function<void(AppContext &, qint64 key)> remove_;
    std::function<void(AppContext &, QWidget *parent)> takeIntoStock;
    // load receives whether a search is active, the index of the chosen search field, and the
    // search text.
    std::function<RowSet(AppContext &, bool searched, int field, const QString &text)> load;
};

namespace {
// Keeps the first 10 characters of the value's text. For example, a 19-character timestamp is cut
// to its 10-character date part.
QString dayText(const RowSet &rows, int row, const QString &field) {
    return rows.value(row, field).toString().left(10);
}

// A negative key means add. For example, key -1 opens the dialog with "Add", while key 42 opens it
// with "Modify" and 42. The function returns true only when the dialog was accepted.
template <typename Dialog> bool editIn(AppContext &ctx, qint64 key, QWidget *parent) {
    Dialog dlg(ctx, key < 0 ? QStringLiteral("Add") : QStringLiteral("Modify"), key, parent);
    return modal::exec(dlg) == QDialog::Accepted;
}

// The dialog's result is ignored; the intake tool reloads the list whatever happens.
template <typename Dialog> void intakeIn(AppContext &ctx, QWidget *parent) {
    Dialog dlg(ctx, parent);
    modal::exec(dlg);
}

// The braces fill ListTabDesc positionally, so their order must follow the struct's field order.
TfrmXT_SPSZ::ListTabDesc itemsSpec() {
    return {
        QStringLiteral("tsXFSP"),
        QStringLiteral("DBGridEh1"),
        QStringLiteral("消费商品"),
        false,
        {{QStringLiteral("商品名称"), QStringLiteral("Description")},
         {QStringLiteral("商品简称"), QStringLiteral("TM")},
         {QStringLiteral("分类"), QStringLiteral("ItemFL"), GridColumn::Text, false, catalogue::itemCategoryText},
         {QStringLiteral("单位"), QStringLiteral("Unit")},
         {QStringLiteral("单价"), QStringLiteral("UnitPrice"), GridColumn::Money},
         {QStringLiteral("库存数量"), QStringLiteral("itemSL"), GridColumn::Number}},
        {QStringLiteral("增加"), QStringLiteral("tbtnAddXFSP")},
        {QStringLiteral("修改"), QStringLiteral("tbtnXGXFSP")},
        {QStringLiteral("删除"), QStringLiteral("tbtnSCSP")},
        {QStringLiteral("商品入库"), QStringLiteral("tbtnSPRK")},
        {{},
         QStringLiteral("tscomboTJ"),
         {QStringLiteral("商品名称"), QStringLiteral("商品简称")},
         QStringLiteral("tsedtValue"),
         QStringLiteral("查询"),
         QStringLiteral("tbtnCXXFSP"),
         false,
         {}},
        QStringLiteral("ConsumeItemID"),
        QStringLiteral("Description"),
        QStringLiteral("确认要删除消费项目<%1>?"),
        editIn<Tfrmxf_AddXFXM>,
        [](AppContext &ctx, qint64 key) { return catalogue::checkDeleteItem(ctx.settings, ctx.database(), key); },
        [](AppContext &ctx, qint64 key) { catalogue::deleteItem(ctx.database(), key); },
        intakeIn<Tfrmxf_addItemDepotSL>,
        [](AppContext &ctx, bool searched, int field, const QString &text) {
            // With no search active, every item is listed. Otherwise, combo index 1 (商品简称)
            // searches by short code, and any other index searches by name.
            const auto by = !searched    ? catalogue::ItemSearch::All
                            : field == 1 ? catalogue::ItemSearch::ShortCode
                                         : catalogue::ItemSearch::Name;
            return catalogue::itemList(ctx.database(), by, text);
        },
    };
}

// This tab has centred column titles and a single search field, so the field index is ignored.
TfrmXT_SPSZ::ListTabDesc giftsSpec() {
    return {
        QStringLiteral("tsLP"),
        QStringLiteral("DBGridEh2"),
        QStringLiteral("兑换礼品"),
        true,
        {{QStringLiteral("礼品名称"), QStringLiteral("ItemName")},
         {QStringLiteral("兑换积分"), QStringLiteral("jf_num"), GridColumn::Integer},
         {QStringLiteral("开始日期"), QStringLiteral("ksrq"), GridColumn::Text, false,
          [](const RowSet &r, int row) { return dayText(r, row, QStringLiteral("ksrq")); }},
         {QStringLiteral("结束日期"), QStringLiteral("jsrq"), GridColumn::Text, false,
          [](const RowSet &r, int row) { return dayText(r, row, QStringLiteral("jsrq")); }}},
        {QStringLiteral("增加"), QStringLiteral("tbtnZJTHSP")},
        {QStringLiteral("修改"), QStringLiteral("tbtnXGTHSP")},
        {QStringLiteral("删除"), QStringLiteral("tbtnSCTHSP")},
        {QStringLiteral("礼品入库"), QStringLiteral("tbtnLPRK")},
        {{},
         QStringLiteral("TeSComboBox1"),
         {QStringLiteral("礼品名称")},
         QStringLiteral("tsedtLP"),
         QStringLiteral("查询"),
         QStringLiteral("btnQLP"),
         false,
         {}},
        QStringLiteral("ID"),
        QStringLiteral("ItemName"),
        QStringLiteral("确认要删除兑换商品<%1>?"),
        editIn<Tfrmxt_addzksp>,
        [](AppContext &ctx, qint64 key) { return catalogue::checkDeleteGift(ctx.settings, ctx.database(), key); },
        [](AppContext &ctx, qint64 key) { catalogue::deleteGift(ctx.database(), key); },
        intakeIn<Tfrmxf_addLPDepotSL>,
        [](AppContext &ctx, bool searched, int, const QString &text) {
            // The searched flag and the text go straight to giftList.
            return catalogue::giftList(ctx.database(), searched, text);
        },
    };
}
} // namespace

// The tab order fixes the indices 0, 1 and 2 that tabShown tests. currentChanged is connected only
// after all three tabs are added, so adding them triggers no reload.
TfrmXT_SPSZ::TfrmXT_SPSZ(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmXT_SPSZ"));
    setWindowTitle(QStringLiteral("商品设置"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_categories = new CategoryTab(ctx, m_tabs);
    m_tabs->addTab(m_categories, QStringLiteral("商品分类设置"));
    m_tabs->addTab(buildTab(m_items, itemsSpec()), QStringLiteral("消费商品设置"));
    m_tabs->addTab(buildTab(m_gifts, giftsSpec()), QStringLiteral("兑换礼品设置"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->addWidget(m_tabs);
    resize(820, 560);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TfrmXT_SPSZ::tabShown);
}

// tab is m_items or m_gifts and is captured by reference, so these closures live as long as the
// window. desc is captured by value because the spec passed in is a temporary.
QWidget *TfrmXT_SPSZ::buildTab(Tab &tab, const ListTabDesc &desc) {
    auto *page = new ListPage(m_ctx);
    page->setObjectName(desc.pageName);
    page->setContentsMargins(8, 8, 8, 8);
    tab.page = page;
    tab.load = [this, load = desc.load](bool searched, int field, const QString &text) {
        return load(m_ctx, searched, field, text);
    };

    // Without a current row this does nothing. The list is reloaded only when the dialog reports a
    // save. The same closure serves the modify button and row activation.
    const auto modify = [this, &tab, desc] {
        if (!tab.page->hasCurrentRow())
            return;
        if (desc.edit(m_ctx, tab.page->currentValue(desc.keyField).toLongLong(), this))
            reload(tab);
    };
    ListPage::Tool add = desc.add, change = desc.modify, del = desc.remove, intake = desc.intake;
    add.run = [this, &tab, desc] {
        if (desc.edit(m_ctx, -1, this))
            reload(tab);
    };
    change.run = modify;
    del.run = [this, &tab, desc] { removeCurrent(tab, desc); };
    intake.run = [this, &tab, desc] {
        desc.takeIntoStock(m_ctx, this);
        reload(tab);
    };
    // The intake tool shows only when stock keeping is on in the settings.
    intake.visible = m_ctx.settings.stockKeeping;
    for (const ListPage::Tool &t : {add, change, del, intake})
        page->addTool(t);

    ListPage::Search search = desc.search;
    // The chosen field and text are stored in the tab, so later reloads after edits, deletes or
    // tab switches repeat the same search.
    search.run = [this, &tab](int field, const QString &text) {
        tab.searched = true;
        tab.field = field;
        tab.text = text;
        reload(tab);
    };
    page->setSearch(search);
    page->onActivated(modify);

    DataGrid *grid = page->grid();
    grid->setObjectName(desc.gridName);
    grid->setAccessibleName(desc.gridAccessibleName);
    if (desc.centredTitles)
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->gridModel()->setColumns(desc.columns);
    // The name column takes the spare width, so the numbers on the right stay beside their titles.
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return page;
}

// The lambda reads the tab's stored search at call time, not when reload is called.
void TfrmXT_SPSZ::reload(Tab &tab) {
    tab.page->reload(QStringLiteral("刷新列表"), [&tab] { return tab.load(tab.searched, tab.field, tab.text); });
}

// The order is: check the row, show the delete check, ask the question, delete, reload. For
// example, the item "X" gives the question "确认要删除消费项目<X>?". Failing any step ends the call with
// nothing deleted.
void TfrmXT_SPSZ::removeCurrent(Tab &tab, const ListTabDesc &desc) {
    if (!tab.page->hasCurrentRow())
        return;
    const qint64 key = tab.page->currentValue(desc.keyField).toLongLong();
    const QString name = tab.page->currentValue(desc.nameField).toString();
    if (!outcome::show(m_ctx, this, desc.checkDelete(m_ctx, key)))
        return;
    if (!confirmThroughPrompts(m_ctx)(desc.deleteQuestion.arg(name)))
        return;
    desc.remove_(m_ctx, key);
    reload(tab);
}

// Every time the window is shown, all three lists are read again.
void TfrmXT_SPSZ::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    m_categories->reload();
    reloadItems();
    reloadGifts();
}

// The indices follow the order in which the constructor adds the tabs.
void TfrmXT_SPSZ::tabShown(int index) {
    if (index == 0)
        m_categories->reload();
    else if (index == 1)
        reloadItems();
    else if (index == 2)
        reloadGifts();
}

void TfrmXT_SPSZ::reloadItems() {
    reload(m_items);
}

void TfrmXT_SPSZ::reloadGifts() {
    reload(m_gifts);
}
