// SPDX-License-Identifier: GPL-3.0-or-later
// The stock query window: items and exchange gifts with their stock.
#include "reports/ucx_spkccx.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/gridprinter.h"
#include "common/outcomeview.h"
#include "reports/salesqueries.h"
#include "reports/xlsxexport.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QTabWidget>

// Sets up two tabs: item stock in the first grid and gift stock in a second grid, each with its
// own title, export file name and totals footer. A single chooser and value box serve both tabs.
Tfrmcx_spkccx::Tfrmcx_spkccx(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("库存查询"), {QStringLiteral("商 品 库 存 表") + QString(15, QLatin1Char(' '))},
                  QStringLiteral("spkc_data.xls"), parent) {
    setObjectName(QStringLiteral("Tfrmcx_spkccx"));
    m_field = forms::comboBox(QStringLiteral("comboLX"), this);
    m_value = forms::lineEdit(QStringLiteral("fedtValue"), this);
    // These captions must match the item list rebuilt in tabChanged; runQuery reads index 1 as the
    // short-name field.
    m_field->addItems({QStringLiteral("商品名称"), QStringLiteral("商品简称")});
    QGridLayout *g = filterLayout();
    g->addWidget(m_field, 0, 0);
    g->addWidget(m_value, 0, 1);
    runsQueryOnEnter(m_value);
    connect(m_field, &QComboBox::currentIndexChanged, this, [this] { m_value->setFocus(); });

    gridTabs()->setTabText(0, QStringLiteral("商品库存"));
    GridModel *items = grid(0)->gridModel();
    items->setColumns({
        {QStringLiteral("商品名称"), QStringLiteral("Description")},
        {QStringLiteral("商品简称"), QStringLiteral("TM")},
        {QStringLiteral("单位"), QStringLiteral("Unit")},
        {QStringLiteral("入库总量"), QStringLiteral("itemLJSL"), GridColumn::Number, true},
        {QStringLiteral("剩余数量"), QStringLiteral("itemSL"), GridColumn::Number, true},
    });
    items->setFooter(true);
    // The gift grid is added with its own tab caption, object name, title and export file, so
    // export and print follow the tab that is in front.
    DataGrid *giftGrid =
        addGrid(QStringLiteral("礼品库存"), QStringLiteral("DBGridEh2"),
                {QStringLiteral("礼 品 库 存 表") + QString(15, QLatin1Char(' '))}, QStringLiteral("lpkc_data.xls"));
    GridModel *gifts = giftGrid->gridModel();
    gifts->setColumns({
        {QStringLiteral("礼品名称"), QStringLiteral("ItemName")},
        {QStringLiteral("入库总量"), QStringLiteral("THLJSL"), GridColumn::Number, true},
        {QStringLiteral("已兑换"), QStringLiteral("YDH"), GridColumn::Number, true},
        {QStringLiteral("剩余数量"), QStringLiteral("DefItemSL"), GridColumn::Number, true},
    });
    gifts->setFooter(true);
    connect(gridTabs(), &QTabWidget::currentChanged, this, &Tfrmcx_spkccx::tabChanged);
}

// Rebuilds the chooser for the new tab, then queries that tab, so a switch always refreshes only
// the tab in front.
void Tfrmcx_spkccx::tabChanged(int index) {
    {
        // Clearing and refilling the chooser would emit currentIndexChanged and fire the focus
        // lambda; the blocker silences it until the block ends. The typed value is kept across
        // tabs.
        const QSignalBlocker quiet(m_field);
        m_field->clear();
        if (index == 0)
            m_field->addItems({QStringLiteral("商品名称"), QStringLiteral("商品简称")});
        else
            m_field->addItem(QStringLiteral("礼品名称"));
        m_field->setCurrentIndex(0);
    }
    query();
}

void Tfrmcx_spkccx::runQuery() {
    Database &db = m_ctx.database();
    // The gift query uses only the value text. The chooser index matters only on the item tab,
    // where 1 selects the short name.
    if (gridTabs()->currentIndex() == 1)
        grid(1)->gridModel()->setRows(salesqueries::giftStock(db, m_value->text()));
    else
        grid(0)->gridModel()->setRows(salesqueries::itemStock(db, m_field->currentIndex() == 1, m_value->text()));
}

void Tfrmcx_spkccx::exportData() {
    const DataGrid &g = *grid();
    // An empty grid returns without a message or a prompt.
    if (g.gridModel()->dataRowCount() == 0)
        return;
    const bool gifts = gridTabs()->currentIndex() == 1;
    // The confirmation names the gift or item stock, depending on which tab is in front.
    if (!confirmThroughPrompts(m_ctx)(gifts ? QStringLiteral("确认要导出礼品库存数据吗？")
                                            : QStringLiteral("确认要导出商品库存数据吗？")))
        return;
    const QString path = exportPath();
    // A failed save ends the export here, before anything is opened.
    if (!gridexport::save(m_ctx, g, path))
        return;
    // When the system cannot open the file, the user is told where it was saved instead.
    if (!m_ctx.prompts->openWithSystem(path))
        m_ctx.prompts->info(QStringLiteral("数据已导出到文件:\n") + QDir::toNativeSeparators(path));
}
