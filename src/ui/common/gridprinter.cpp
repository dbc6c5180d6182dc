#include "common/gridprinter.h"

#include "app/appcontext.h"
#include "app/money.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/modal.h"
#include "reports/xlsxexport.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cmath>

namespace {
QVector<int> visibleColumns(const DataGrid &grid) {
    QVector<int> cols;
    for (int c = 0; c < grid.gridModel()->columnCount(); ++c)
        if (!grid.isColumnHidden(c))
            cols << c;
    return cols;
}

// The grid's width on the screen, in pixels, as the printed table starts from it.
double naturalWidth(const DataGrid &grid) {
    double width = 0;
    for (int c : visibleColumns(grid))
        width += std::max(grid.columnWidth(c), 40);
    return width;
}

// A table wider than a portrait page is laid out across the page; the preview can still turn it.
void fitOrientation(QPrinter &printer, const DataGrid &grid) {
    const QRectF portrait = printer.pageLayout().paintRectPoints();
    const double widthPoints = naturalWidth(grid) * 72.0 / 96.0;
    const double portraitWidth = std::min(portrait.width(), portrait.height());
    printer.setPageOrientation(widthPoints > portraitWidth ? QPageLayout::Landscape : QPageLayout::Portrait);
}
} // namespace

namespace gridprint {

QFont pageFont(double pixelSize, bool bold) {
    const QString song = QStringLiteral("宋体");
    QFont f(QFontDatabase::families().contains(song) ? song : QStringLiteral("WenQuanYi Micro Hei"));
    // Screen pixels at 96 dpi, as points so that the printer's resolution does not matter.
    f.setPointSizeF(pixelSize * 72.0 / 96.0);
    f.setBold(bold);
    return f;
}

void render(QPrinter &printer, const DataGrid &grid, const QStringList &titleLines, int footerPixels) {
    const GridModel &model = *grid.gridModel();
    const QVector<int> cols = visibleColumns(grid);
    QPainter p(&printer);
    if (!p.isActive())
        return;
    const QRectF page = printer.pageLayout()
                            .paintRectPixels(printer.resolution())
                            .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    // Column widths follow the grid's (screen pixels at 96 dpi), shrunk to the page when wider;
    // the table's text shrinks with them so that what fits on the screen fits on paper, down to
    // a size that is still legible.
    const double toDevice = printer.resolution() / 96.0;
    const double gridWidth = naturalWidth(grid) * toDevice;
    const double scale = gridWidth > page.width() ? page.width() / gridWidth : 1.0;
    const double textScale = std::max(scale, 0.6);
    QVector<double> widths;
    for (int c : cols)
        widths << std::max(grid.columnWidth(c), 40) * toDevice * scale;
    const QFont headerFont = pageFont(13, true);
    const QFont footerFont = pageFont(footerPixels, false);
    const QFont bodyFont = pageFont(12 * textScale, false);
    QFont boldBody = bodyFont;
    boldBody.setBold(true);

    p.setFont(bodyFont);
    const double rowH = QFontMetricsF(bodyFont, &printer).height() * 1.6;
    const double headerH = QFontMetricsF(headerFont, &printer).height() * 1.3;
    const double footerH = QFontMetricsF(footerFont, &printer).height() * 2.0;
    const int totalRows = model.rowCount();
    const double tableTop = headerH * titleLines.size() + rowH * 0.5;
    const int perPage = std::max(1, static_cast<int>((page.height() - tableTop - footerH - rowH) / rowH));
    const int pages = std::max(1, (totalRows + perPage - 1) / perPage);

    auto drawRow = [&](double y, int modelRow) {
        double x = 0;
        for (int i = 0; i < cols.size(); ++i) {
            const QRectF cell(x, y, widths[i], rowH);
            p.drawRect(cell);
            QString text;
            int align = Qt::AlignLeft | Qt::AlignVCenter;
            if (modelRow < 0) {
                text = model.headerData(cols[i], Qt::Horizontal, Qt::DisplayRole).toString();
                align = Qt::AlignCenter;
            } else {
                text = model.displayText(modelRow, cols[i]);
                align = model.data(model.index(modelRow, cols[i]), Qt::TextAlignmentRole).toInt();
            }
            p.drawText(cell.adjusted(rowH * 0.15, 0, -rowH * 0.15, 0), align, text);
            x += widths[i];
        }
    };

    for (int pg = 0; pg < pages; ++pg) {
        if (pg > 0)
            printer.newPage();
        p.setFont(headerFont);
        for (int i = 0; i < titleLines.size(); ++i)
            p.drawText(QRectF(0, headerH * i, page.width(), headerH), Qt::AlignCenter, titleLines[i]);
        p.setFont(boldBody);
        double y = tableTop;
        drawRow(y, -1);
        y += rowH;
        for (int r = pg * perPage; r < std::min(totalRows, (pg + 1) * perPage); ++r) {
            p.setFont(r == model.dataRowCount() ? boldBody : bodyFont);
            drawRow(y, r);
            y += rowH;
        }
        p.setFont(footerFont);
        p.drawText(QRectF(0, page.height() - footerH, page.width(), footerH), Qt::AlignCenter,
                   QStringLiteral("第 %1 页 共 %2 页").arg(pg + 1).arg(pages));
    }
}

bool renderPdf(const QString &path, const DataGrid &grid, const QStringList &titleLines, int footerPixels) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    fitOrientation(printer, grid);
    render(printer, grid, titleLines, footerPixels);
    return true;
}

void preview(QWidget *parent, const DataGrid &grid, const QStringList &titleLines, int footerPixels) {
    QPrinter printer(QPrinter::HighResolution);
    fitOrientation(printer, grid);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("PrintPreview"));
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&grid, titleLines, footerPixels](QPrinter *pr) { render(*pr, grid, titleLines, footerPixels); });
    modal::exec(dlg);
}

} // namespace gridprint

namespace gridexport {

QVector<GridColumn> columns(const DataGrid &grid) {
    QVector<GridColumn> out;
    for (int c : visibleColumns(grid))
        out << grid.gridModel()->columns()[c];
    return out;
}

QStringList titles(const DataGrid &grid) {
    QStringList out;
    for (const GridColumn &c : columns(grid))
        out << c.title;
    return out;
}

QVector<QVector<QVariant>> rows(const DataGrid &grid) {
    const GridModel &model = *grid.gridModel();
    const QVector<GridColumn> cols = columns(grid);
    const RowSet &rs = model.rowSet();
    const QVector<int> fields = gridcell::fieldIndexes(cols, rs.columns);
    QVector<QVector<QVariant>> out;
    for (int r = 0; r < model.dataRowCount(); ++r) {
        QVector<QVariant> row;
        const int src = model.sourceRow(r);
        for (int c = 0; c < cols.size(); ++c)
            row << gridcell::exported(cols[c], rs, src, fields[c]);
        out << row;
    }
    return out;
}

bool save(AppContext &ctx, const DataGrid &grid, const QString &path) {
    const GridModel &model = *grid.gridModel();
    const std::unique_ptr<ProgressReport> progress =
        ctx.prompts->progress(QStringLiteral("正在导出数据..."), model.totalRowCount());
    const auto step = [&progress](qint64 done) { return progress->step(done); };
    QVector<int> order;
    if (!model.query()) {
        for (int r = 0; r < model.dataRowCount(); ++r)
            order << model.sourceRow(r);
    }
    const xlsx::Exported done = model.query()
                                    ? xlsx::exportQuery(ctx.database(), *model.query(), columns(grid), path, step)
                                    : xlsx::exportRows(model.rowSet(), order, columns(grid), path, step);
    switch (done.status) {
    case xlsx::Exported::Written:
        // More than one sheet is said, so that nobody takes the first sheet for the whole.
        if (const QString text = xlsx::exportedText(done); !text.isEmpty())
            ctx.prompts->info(text);
        return true;
    case xlsx::Exported::Cancelled:
        ctx.prompts->info(QStringLiteral("导出已取消，未生成文件。"));
        return false;
    default:
        ctx.prompts->error(done.error);
        return false;
    }
}

} // namespace gridexport
