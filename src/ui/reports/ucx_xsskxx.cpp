// SPDX-License-Identifier: GPL-3.0-or-later
// The sales query window: bills by staff member, and a chart of the items sold.
#include "reports/ucx_xsskxx.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "reports/chartbook.h"
#include "reports/reportforms.h"
#include "reports/salesqueries.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QValueAxis>

namespace {
const QString kChartCaption = QStringLiteral("Tarvel会员积分管理系统－营业员销售查询统计图");

QColor settleColour(int jzbz) {
    switch (jzbz) {
    case 0:
        return Qt::red;
    case 1:
        return Qt::black;
    case 2:
        return Qt::blue;
    case 3:
        return QColor(0, 128, 0);
    case 4:
        return QColor(0xA6, 0xCA, 0xF0); // sky blue
    default:
        return {};
    }
}
} // namespace

Tfrmcx_xsskxx::Tfrmcx_xsskxx(AppContext &ctx, QWidget *parent)
    : QueryWindow(
          ctx, QStringLiteral("营业员销售查询"),
          {QStringLiteral("营 业 员 销 售 查 询") + QString(6, QLatin1Char(' ')), QString(14, QLatin1Char(' '))},
          QStringLiteral("hycxczyxs_data.xls"), parent) {
    setObjectName(QStringLiteral("Tfrmcx_xsskxx"));
    m_card = forms::lineEdit(QStringLiteral("fedtKH"), this);
    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    m_staff = forms::lineEdit(QStringLiteral("fedtOpUser"), this);
    m_type = forms::lineEdit(QStringLiteral("fedtKLX"), this);
    m_from = reportforms::dateEdit(QStringLiteral("dpfrom"), this);
    m_to = reportforms::dateEdit(QStringLiteral("dpto"), this);
    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("会员卡号:"), m_card);
    forms::addRow(g, 0, 1, QStringLiteral("会员姓名:"), m_name);
    forms::addRow(g, 0, 2, QStringLiteral("员工工号:"), m_staff);
    forms::addRow(g, 1, 0, QStringLiteral("卡 类 型:"), m_type);
    forms::addRow(g, 1, 1, QStringLiteral("消费时间:"), m_from);
    forms::addRow(g, 1, 2, QStringLiteral("到:"), m_to);
    cardEditRunsQuery(m_card);
    for (QLineEdit *e : {m_name, m_staff, m_type})
        runsQueryOnEnter(e);

    gridTabs()->setTabText(0, QStringLiteral("营业员销售"));
    GridModel *model = grid(0)->gridModel();
    model->setColumns(salesqueries::salesColumns());
    model->setFooter(true);
    model->setRowColor(
        [](const RowSet &rs, int r) { return settleColour(rs.value(r, QStringLiteral("JZBZ")).toInt()); });

    auto *chart = new QChart;
    chart->legend()->hide();
    m_chartView = new QChartView(chart, gridTabs());
    m_chartView->setObjectName(QStringLiteral("DBChart1"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    gridTabs()->addTab(m_chartView, QStringLiteral("商品销售图"));
    connect(gridTabs(), &QTabWidget::currentChanged, this, &Tfrmcx_xsskxx::tabChanged);
}

void Tfrmcx_xsskxx::prepareFirstShow() {
    const QDate today = m_ctx.clock->now().date();
    m_from->setDate(today.addDays(-1));
    m_to->setDate(today);
}

bool Tfrmcx_xsskxx::onChartTab() const {
    return gridTabs()->currentWidget() == m_chartView;
}

void Tfrmcx_xsskxx::tabChanged(int) {
    // The chart counts by staff number and time only.
    const bool chart = onChartTab();
    for (QLineEdit *e : {m_card, m_name, m_type})
        e->setEnabled(!chart);
    if (chart)
        m_staff->setFocus();
}

void Tfrmcx_xsskxx::runQuery() {
    grid(0)->gridModel()->setQuery(m_ctx.database(),
                                   salesqueries::salesBillsQuery({m_card->text(), m_name->text(), m_staff->text(),
                                                                  m_type->text(), m_from->date(), m_to->date()}));
    fillChart();
}

void Tfrmcx_xsskxx::clearResults() {
    QueryWindow::clearResults();
    clearChart();
}

void Tfrmcx_xsskxx::clearChart() {
    QChart *chart = m_chartView->chart();
    chart->removeAllSeries();
    for (QAbstractAxis *axis : chart->axes())
        chart->removeAxis(axis);
}

void Tfrmcx_xsskxx::fillChart() {
    if (!summariseDays(m_from->date(), m_to->date()))
        return;
    // A year sells a couple of hundred items: their names would run into each other, so the chart
    // shows the best sellers and one bar for the rest.
    const QVector<salesqueries::ChartBar> bars = salesqueries::chartBars(
        salesqueries::itemSales(m_ctx.database(), m_staff->text(), m_from->date(), m_to->date()),
        m_ctx.settings.chartTopItems);
    clearChart();
    QChart *chart = m_chartView->chart();
    auto *set = new QBarSet(QStringLiteral("数量"));
    QStringList names;
    qint64 top = 0;
    for (const salesqueries::ChartBar &bar : bars) {
        names << bar.name;
        set->append(static_cast<double>(bar.quantity));
        top = std::max(top, bar.quantity);
    }
    // The theme draws bar labels in white, meant for inside the bar; above it they must be dark.
    set->setLabelColor(palette().color(QPalette::WindowText));
    auto *series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    series->setLabelsPrecision(12);
    // Side by side, the figures of more than a dozen bars run into each other: stand them upright.
    const bool upright = names.size() > 12;
    if (upright)
        series->setLabelsAngle(-90);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(names);
    x->setTitleText(QStringLiteral("商品名"));
    // Upright names would be cut to "..." once there are more than a dozen items.
    x->setLabelsAngle(-90);
    x->setTruncateLabels(false);
    auto *y = new QValueAxis;
    y->setTitleText(QStringLiteral("数量"));
    y->setLabelFormat(QStringLiteral("%d"));
    // Room above the tallest bar for its label (an upright one needs more), then whole-number ticks.
    y->setRange(0, static_cast<double>(top + std::max<qint64>(1, top / (upright ? 2 : 8))));
    y->applyNiceNumbers();
    // A short range keeps whole-number ticks too: one per unit, not five labelled "0".
    if (y->max() < 5)
        y->setTickCount(static_cast<int>(y->max()) + 1);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

void Tfrmcx_xsskxx::print() {
    if (!onChartTab()) {
        QueryWindow::print();
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog dlg(&printer, this);
    dlg.setObjectName(QStringLiteral("PrintPreview"));
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [this](QPrinter *pr) {
        const QRect page = pr->pageLayout().paintRectPixels(pr->resolution());
        QPainter p(pr);
        m_chartView->render(&p, QRectF(0, 0, page.width(), page.height()));
    });
    modal::exec(dlg);
}

QString Tfrmcx_xsskxx::chartBitmapPath() const {
    return QDir(m_ctx.appDir).filePath(QStringLiteral("hycxczyxs_data.bmp"));
}

QString Tfrmcx_xsskxx::chartWorkbookPath() const {
    // Not the list's workbook name: exporting the chart must not replace the exported list.
    return QDir(m_ctx.appDir).filePath(QStringLiteral("hycxczyxs_chart.xlsx"));
}

void Tfrmcx_xsskxx::exportData() {
    if (!onChartTab()) {
        QueryWindow::exportData();
        return;
    }
    // Both tabs look at the bill list for something to export.
    if (grid(0)->gridModel()->dataRowCount() == 0) {
        m_ctx.prompts->info(QStringLiteral("没有可导出项!"));
        return;
    }
    if (!confirmThroughPrompts(m_ctx)(QStringLiteral("确认要导出数据吗？")))
        return;
    exportChart();
}

void Tfrmcx_xsskxx::exportChart() {
    QSize size = m_chartView->size();
    if (size.width() < 320 || size.height() < 200)
        size = QSize(800, 500); // a chart that has not been on screen yet
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        m_chartView->render(&p, QRectF(QPointF(0, 0), size));
    }
    const QString bmp = chartBitmapPath();
    if (!image.save(bmp, "BMP")) {
        m_ctx.prompts->error(QStringLiteral("无法创建文件 %1").arg(QDir::toNativeSeparators(bmp)));
        return;
    }
    // A new workbook showing the picture, in the system's spreadsheet program; without one, the
    // bitmap itself.
    const QString book = chartWorkbookPath();
    if (chartbook::writePicture(book, kChartCaption, bmp) && m_ctx.prompts->openWithSystem(book))
        return;
    if (!m_ctx.prompts->openWithSystem(bmp))
        m_ctx.prompts->info(QStringLiteral("数据已导出到文件:\n") + QDir::toNativeSeparators(bmp));
}
