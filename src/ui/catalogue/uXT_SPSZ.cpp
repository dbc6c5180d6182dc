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
#include "common/forms.h"
#include "common/modal.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Keeps the same row number after a reload, or the last row when the list got shorter.
void restoreRow(DataGrid *grid, int row) {
    const int n = grid->gridModel()->dataRowCount();
    if (n > 0)
        grid->setCurrentDataRow(std::clamp(row, 0, n - 1));
}

// The name column takes the spare width, so the numbers on the right stay beside their titles.
void stretchFirstColumn(DataGrid *grid) {
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

QString dayText(const RowSet &rows, int row, const QString &field) {
    return rows.value(row, field).toString().left(10);
}
} // namespace

TfrmXT_SPSZ::TfrmXT_SPSZ(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmXT_SPSZ"));
    setWindowTitle(QStringLiteral("商品设置"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_categories = new CategoryTab(ctx, m_tabs);
    m_tabs->addTab(m_categories, QStringLiteral("商品分类设置"));
    m_tabs->addTab(buildItemsTab(), QStringLiteral("消费商品设置"));
    m_tabs->addTab(buildGiftsTab(), QStringLiteral("兑换礼品设置"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->addWidget(m_tabs);
    resize(820, 560);
    connect(m_tabs, &QTabWidget::currentChanged, this, &TfrmXT_SPSZ::tabShown);
}

QWidget *TfrmXT_SPSZ::buildItemsTab() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsXFSP"));
    auto *add = forms::button(QStringLiteral("增加"), QStringLiteral("tbtnAddXFSP"), page);
    auto *modify = forms::button(QStringLiteral("修改"), QStringLiteral("tbtnXGXFSP"), page);
    auto *del = forms::button(QStringLiteral("删除"), QStringLiteral("tbtnSCSP"), page);
    auto *intake = forms::button(QStringLiteral("商品入库"), QStringLiteral("tbtnSPRK"), page);
    intake->setVisible(m_ctx.settings.stockKeeping);
    m_itemText = forms::lineEdit(QStringLiteral("tsedtValue"), page);
    m_itemText->setAccessibleName(QStringLiteral("查询内容"));
    m_itemField = forms::comboBox(QStringLiteral("tscomboTJ"), page);
    m_itemField->addItems({QStringLiteral("商品名称"), QStringLiteral("商品简称")});
    m_itemField->setAccessibleName(QStringLiteral("查询条件"));
    auto *query = forms::button(QStringLiteral("查询"), QStringLiteral("tbtnCXXFSP"), page);

    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {add, modify, del, intake})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(m_itemField);
    bar->addWidget(m_itemText);
    bar->addWidget(query);

    m_items = new DataGrid(page);
    m_items->setObjectName(QStringLiteral("DBGridEh1"));
    m_items->gridModel()->setColumns(
        {{QStringLiteral("商品名称"), QStringLiteral("Description")},
         {QStringLiteral("商品简称"), QStringLiteral("TM")},
         {QStringLiteral("分类"), QStringLiteral("ItemFL"), GridColumn::Text, false, catalogue::itemCategoryText},
         {QStringLiteral("单位"), QStringLiteral("Unit")},
         {QStringLiteral("单价"), QStringLiteral("UnitPrice"), GridColumn::Money},
         {QStringLiteral("库存数量"), QStringLiteral("itemSL"), GridColumn::Number}});
    m_items->setAccessibleName(QStringLiteral("消费商品"));
    stretchFirstColumn(m_items);

    auto *v = new QVBoxLayout(page);
    v->addLayout(bar);
    v->addWidget(m_items);

    connect(add, &QPushButton::clicked, this, &TfrmXT_SPSZ::addItem);
    connect(modify, &QPushButton::clicked, this, &TfrmXT_SPSZ::modifyItem);
    connect(m_items, &DataGrid::rowActivated, this, &TfrmXT_SPSZ::modifyItem);
    connect(del, &QPushButton::clicked, this, &TfrmXT_SPSZ::deleteItem);
    connect(intake, &QPushButton::clicked, this, &TfrmXT_SPSZ::itemIntake);
    connect(query, &QPushButton::clicked, this, &TfrmXT_SPSZ::searchItems);
    connect(m_itemText, &QLineEdit::returnPressed, this, &TfrmXT_SPSZ::searchItems);
    connect(m_itemField, &QComboBox::currentIndexChanged, m_itemText, [this] { m_itemText->setFocus(); });
    return page;
}

QWidget *TfrmXT_SPSZ::buildGiftsTab() {
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tsLP"));
    auto *add = forms::button(QStringLiteral("增加"), QStringLiteral("tbtnZJTHSP"), page);
    auto *modify = forms::button(QStringLiteral("修改"), QStringLiteral("tbtnXGTHSP"), page);
    auto *del = forms::button(QStringLiteral("删除"), QStringLiteral("tbtnSCTHSP"), page);
    auto *intake = forms::button(QStringLiteral("礼品入库"), QStringLiteral("tbtnLPRK"), page);
    intake->setVisible(m_ctx.settings.stockKeeping);
    m_giftText = forms::lineEdit(QStringLiteral("tsedtLP"), page);
    m_giftText->setAccessibleName(QStringLiteral("查询内容"));
    auto *field = forms::comboBox(QStringLiteral("TeSComboBox1"), page);
    field->addItem(QStringLiteral("礼品名称"));
    field->setAccessibleName(QStringLiteral("查询条件"));
    auto *query = forms::button(QStringLiteral("查询"), QStringLiteral("btnQLP"), page);

    auto *bar = new QHBoxLayout;
    for (QPushButton *b : {add, modify, del, intake})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(field);
    bar->addWidget(m_giftText);
    bar->addWidget(query);

    m_gifts = new DataGrid(page);
    m_gifts->setObjectName(QStringLiteral("DBGridEh2"));
    m_gifts->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_gifts->gridModel()->setColumns(
        {{QStringLiteral("礼品名称"), QStringLiteral("ItemName")},
         {QStringLiteral("兑换积分"), QStringLiteral("jf_num"), GridColumn::Integer},
         {QStringLiteral("开始日期"), QStringLiteral("ksrq"), GridColumn::Text, false,
          [](const RowSet &r, int row) { return dayText(r, row, QStringLiteral("ksrq")); }},
         {QStringLiteral("结束日期"), QStringLiteral("jsrq"), GridColumn::Text, false,
          [](const RowSet &r, int row) { return dayText(r, row, QStringLiteral("jsrq")); }}});
    m_gifts->setAccessibleName(QStringLiteral("兑换礼品"));
    stretchFirstColumn(m_gifts);

    auto *v = new QVBoxLayout(page);
    v->addLayout(bar);
    v->addWidget(m_gifts);

    connect(add, &QPushButton::clicked, this, &TfrmXT_SPSZ::addGift);
    connect(modify, &QPushButton::clicked, this, &TfrmXT_SPSZ::modifyGift);
    connect(m_gifts, &DataGrid::rowActivated, this, &TfrmXT_SPSZ::modifyGift);
    connect(del, &QPushButton::clicked, this, &TfrmXT_SPSZ::deleteGift);
    connect(intake, &QPushButton::clicked, this, &TfrmXT_SPSZ::giftIntake);
    connect(query, &QPushButton::clicked, this, &TfrmXT_SPSZ::searchGifts);
    connect(m_giftText, &QLineEdit::returnPressed, this, &TfrmXT_SPSZ::searchGifts);
    connect(field, &QComboBox::currentIndexChanged, m_giftText, [this] { m_giftText->setFocus(); });
    return page;
}

void TfrmXT_SPSZ::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    m_categories->reload();
    reloadItems();
    reloadGifts();
}

void TfrmXT_SPSZ::tabShown(int index) {
    if (index == 0)
        m_categories->reload();
    else if (index == 1)
        reloadItems();
    else if (index == 2)
        reloadGifts();
}

void TfrmXT_SPSZ::reloadItems() {
    const int row = m_items->currentDataRow();
    const auto field = m_itemSearch == 1   ? catalogue::ItemSearch::Name
                       : m_itemSearch == 2 ? catalogue::ItemSearch::ShortCode
                                           : catalogue::ItemSearch::All;
    m_items->gridModel()->setRows(catalogue::itemList(m_ctx.database(), field, m_itemSearchText));
    restoreRow(m_items, row);
}

void TfrmXT_SPSZ::reloadGifts() {
    const int row = m_gifts->currentDataRow();
    m_gifts->gridModel()->setRows(catalogue::giftList(m_ctx.database(), m_giftSearch, m_giftSearchText));
    restoreRow(m_gifts, row);
}

void TfrmXT_SPSZ::addItem() {
    Tfrmxf_AddXFXM dlg(m_ctx, QStringLiteral("Add"), -1, this);
    if (modal::exec(dlg) == QDialog::Accepted)
        reloadItems();
}

void TfrmXT_SPSZ::modifyItem() {
    const int row = m_items->currentDataRow();
    if (row < 0)
        return;
    const qint64 key = m_items->gridModel()->field(row, QStringLiteral("ConsumeItemID")).toLongLong();
    Tfrmxf_AddXFXM dlg(m_ctx, QStringLiteral("Modify"), key, this);
    if (modal::exec(dlg) == QDialog::Accepted)
        reloadItems();
}

void TfrmXT_SPSZ::deleteItem() {
    const int row = m_items->currentDataRow();
    if (row < 0)
        return;
    const qint64 key = m_items->gridModel()->field(row, QStringLiteral("ConsumeItemID")).toLongLong();
    const QString name = m_items->gridModel()->field(row, QStringLiteral("Description")).toString();
    const Outcome o = catalogue::checkDeleteItem(m_ctx.settings, m_ctx.database(), key);
    if (!o) {
        m_ctx.prompts->info(o.message);
        return;
    }
    if (!m_ctx.prompts->ask(QStringLiteral("确认要删除消费项目<") + name + QStringLiteral(">?")))
        return;
    try {
        catalogue::deleteItem(m_ctx.database(), key);
    } catch (const DbError &e) {
        m_ctx.prompts->error(e.text());
    }
    reloadItems();
}

void TfrmXT_SPSZ::searchItems() {
    m_itemSearch = m_itemField->currentIndex() == 1 ? 2 : 1;
    m_itemSearchText = m_itemText->text();
    reloadItems();
}

void TfrmXT_SPSZ::itemIntake() {
    Tfrmxf_addItemDepotSL dlg(m_ctx, this);
    modal::exec(dlg);
    reloadItems();
}

void TfrmXT_SPSZ::addGift() {
    Tfrmxt_addzksp dlg(m_ctx, QStringLiteral("Add"), -1, this);
    if (modal::exec(dlg) == QDialog::Accepted)
        reloadGifts();
}

void TfrmXT_SPSZ::modifyGift() {
    const int row = m_gifts->currentDataRow();
    if (row < 0)
        return;
    const qint64 key = m_gifts->gridModel()->field(row, QStringLiteral("ID")).toLongLong();
    Tfrmxt_addzksp dlg(m_ctx, QStringLiteral("Modify"), key, this);
    if (modal::exec(dlg) == QDialog::Accepted)
        reloadGifts();
}

void TfrmXT_SPSZ::deleteGift() {
    const int row = m_gifts->currentDataRow();
    if (row < 0)
        return;
    const qint64 key = m_gifts->gridModel()->field(row, QStringLiteral("ID")).toLongLong();
    const QString name = m_gifts->gridModel()->field(row, QStringLiteral("ItemName")).toString();
    const Outcome o = catalogue::checkDeleteGift(m_ctx.settings, m_ctx.database(), key);
    if (!o) {
        m_ctx.prompts->info(o.message);
        return;
    }
    if (!m_ctx.prompts->ask(QStringLiteral("确认要删除兑换商品<") + name + QStringLiteral(">?")))
        return;
    try {
        catalogue::deleteGift(m_ctx.database(), key);
    } catch (const DbError &e) {
        m_ctx.prompts->error(e.text());
    }
    reloadGifts();
}

void TfrmXT_SPSZ::searchGifts() {
    m_giftSearch = true;
    m_giftSearchText = m_giftText->text();
    reloadGifts();
}

void TfrmXT_SPSZ::giftIntake() {
    Tfrmxf_addLPDepotSL dlg(m_ctx, this);
    modal::exec(dlg);
    reloadGifts();
}
