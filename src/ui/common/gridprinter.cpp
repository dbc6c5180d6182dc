/*
 * Prints a DataGrid, saves it as a PDF and exports it to a spreadsheet. geometry() lays out a page
 * from the printer and the grid's column widths. plan() uses it to count the pages beforehand and
 * draw() uses it to paint them, so the two agree. PrintRows feeds draw() one row of text at a
 * time: first the data rows, from the loaded model rows or, for a paged query not yet fully read,
 * from a fresh cursor over the query, and then the footer. render, renderPdf and print wrap
 * draw(), and gridexport writes the visible columns through the xlsx exporter.
 */
#include "common/gridprinter.h"

#include "app/appcontext.h"
#include "app/money.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/modal.h"
#include "reports/xlsxexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUuid>

#include <cmath>
#include <optional>

namespace {
QVector<int> visibleColumns(const DataGrid &grid) {
    // Returns model column indexes in model order, skipping the columns hidden in the grid.
    QVector<int> cols;
    for (int c = 0; c < grid.gridModel()->columnCount(); ++c)
        if (!grid.isColumnHidden(c))
            cols << c;
    return cols;
}

// The grid's width on the screen, in pixels, as the printed table starts from it.
double naturalWidth(const DataGrid &grid) {
    // Each column counts as at least 40 pixels, the same floor that geometry() uses for printed
    // widths.
    double width = 0;
    for (int c : visibleColumns(grid))
        width += std::max(grid.columnWidth(c), 40);
    return width;
}

// A table wider than a portrait page is laid out across the page; the preview can still turn it.
void fitOrientation(QPrinter &printer, const DataGrid &grid) {
    const QRectF portrait = printer.pageLayout().paintRectPoints();
    // 96 screen pixels make 72 points, so a 1000-pixel grid is 750 points wide.
    const double widthPoints = naturalWidth(grid) * 72.0 / 96.0;
    // The smaller side of the paint rect is its portrait width, whatever orientation the printer
    // has now.
    const double portraitWidth = std::min(portrait.width(), portrait.height());
    printer.setPageOrientation(widthPoints > portraitWidth ? QPageLayout::Landscape : QPageLayout::Portrait);
}
} // namespace

namespace gridprint {

// A size of 12 pixels becomes 9 points.
QFont pageFont(double pixelSize, bool bold) {
    const QString song = QStringLiteral("宋体");
    // Falls back to a second family when the first one is not installed.
    QFont f(QFontDatabase::families().contains(song) ? song : QStringLiteral("WenQuanYi Micro Hei"));
    // Screen pixels at 96 dpi, as points so that the printer's resolution does not matter.
    f.setPointSizeF(pixelSize * 72.0 / 96.0);
    f.setBold(bold);
    return f;
}

namespace {
// Where everything goes on a page: the same for counting the pages and for drawing them.
struct Geometry {
    QRectF page;
    QVector<int> cols;
    QVector<double> widths;
    QFont headerFont, footerFont, bodyFont, boldBody;
    double rowH = 0, headerH = 0, footerH = 0, tableTop = 0;
    int perPage = 1;
};

Geometry geometry(QPrinter &printer, const DataGrid &grid, const QStringList &titleLines, int footerPixels) {
    Geometry g;
    const QRectF paint = printer.pageLayout().paintRectPixels(printer.resolution());
    // The rect is moved to the origin, since painter coordinates on a printer start at the paint
    // rect's corner.
    g.page = paint.translated(-paint.topLeft());
    g.cols = visibleColumns(grid);
    // Column widths follow the grid's (screen pixels at 96 dpi), shrunk to the page when wider;
    // the table's text shrinks with them so that what fits on the screen fits on paper, down to
    // a size that is still legible.
    const double toDevice = printer.resolution() / 96.0;
    const double gridWidth = naturalWidth(grid) * toDevice;
    // For example, a 1200-pixel grid at 1200 dpi is 15000 device pixels; on a 9000-pixel page the
    // scale is 0.6 and every width shrinks to 60%.
    const double scale = gridWidth > g.page.width() ? g.page.width() / gridWidth : 1.0;
    // Text never shrinks below 60% of its size, so body text stays at 7.2 pixels or more even when
    // the columns shrink further.
    const double textScale = std::max(scale, 0.6);
    for (int c : g.cols)
        g.widths << std::max(grid.columnWidth(c), 40) * toDevice * scale;
    g.headerFont = pageFont(13, true);
    g.footerFont = pageFont(footerPixels, false);
    g.bodyFont = pageFont(12 * textScale, false);
    g.boldBody = g.bodyFont;
    g.boldBody.setBold(true);
    g.rowH = QFontMetricsF(g.bodyFont, &printer).height() * 1.6;
    g.headerH = QFontMetricsF(g.headerFont, &printer).height() * 1.3;
    g.footerH = QFontMetricsF(g.footerFont, &printer).height() * 2.0;
    // The title lines are stacked above the table, with half a row of space before it.
    g.tableTop = g.headerH * titleLines.size() + g.rowH * 0.5;
    // The rows per page are the height left after the titles, the page footer and the column-title
    // row, counted in whole rows and at least 1.
    g.perPage = std::max(1, static_cast<int>((g.page.height() - g.tableTop - g.footerH - g.rowH) / g.rowH));
    return g;
}

// Counts every row of a paged query, whether loaded or not, plus the footer row, so the page count
// covers the full print.
qint64 tableRows(const DataGrid &grid) {
    const GridModel &model = *grid.gridModel();
    return model.totalRowCount() + (model.hasFooter() ? 1 : 0);
}

// The grid's rows as printed text, read forward once.
class PrintRows {
public:
    PrintRows(const DataGrid &grid, const QVector<int> &cols, Database *db) : m_model(*grid.gridModel()), m_cols(cols) {
        // A cursor is opened only when a database is given and the query still has unread pages;
        // otherwise the loaded rows are the whole table.
        if (db && m_model.query() && m_model.canFetchMore(QModelIndex()))
            m_cursor.emplace(*db, *m_model.query());
        for (int c : cols)
            m_alignRight << (m_model.columns()[c].kind != GridColumn::Text);
    }
    // The next row's cells; false after the footer.
    bool next(QStringList &cells, QVector<int> &align, bool &bold) {
        cells.resize(m_cols.size());
        align.resize(m_cols.size());
        bold = false;
        // Once the data runs out, m_dataDone stays set, so the cursor is not read again.
        if (!m_dataDone && nextData(cells)) {
            for (int i = 0; i < m_cols.size(); ++i)
                align[i] = Qt::AlignVCenter | (m_alignRight[i] ? Qt::AlignRight : Qt::AlignLeft);
            return true;
        }
        m_dataDone = true;
        if (m_footerDone || !m_model.hasFooter())
            return false;
        m_footerDone = true;
        bold = true;
        for (int i = 0; i < m_cols.size(); ++i) {
            cells[i] = m_model.footerText(m_cols[i]);
            // The footer's first column, which holds the caption, is centred as it is in the grid.
            align[i] = m_cols[i] == 0 ? int(Qt::AlignCenter)
                                      : Qt::AlignVCenter | (m_alignRight[i] ? Qt::AlignRight : Qt::AlignLeft);
        }
        return true;
    }

private:
    bool nextData(QStringList &cells) {
        if (!m_cursor) {
            // Without a cursor, the rows are the model's view rows, in view order.
            if (m_row >= m_model.dataRowCount())
                return false;
            for (int i = 0; i < m_cols.size(); ++i)
                cells[i] = m_model.displayText(m_row, m_cols[i]);
            ++m_row;
            return true;
        }
        // Reads batches until one has a row at m_row; a false from the cursor ends the data.
        while (m_row >= m_batch.size()) {
            if (!m_cursor->next(m_batch))
                return false;
            m_row = 0;
            // Field indexes are looked up again only when a batch has different result columns
            // from the last one.
            if (m_fieldsFor != m_batch.columns) {
                m_fieldsFor = m_batch.columns;
                QVector<GridColumn> shown;
                for (int c : m_cols)
                    shown << m_model.columns()[c];
                m_fields = gridcell::fieldIndexes(shown, m_batch.columns);
            }
        }
        for (int i = 0; i < m_cols.size(); ++i)
            cells[i] = gridcell::display(m_model.columns()[m_cols[i]], m_batch, m_row, m_fields[i]);
        ++m_row;
        return true;
    }

    const GridModel &m_model;
    QVector<int> m_cols;
    QVector<bool> m_alignRight;
    std::optional<reportquery::Cursor> m_cursor;
    RowSet m_batch;
    QStringList m_fieldsFor;
    QVector<int> m_fields;
    int m_row = 0;
    bool m_dataDone = false;
    bool m_footerDone = false;
};
} // namespace

Plan plan(QPrinter &printer, const DataGrid &grid, const QStringList &titleLines, int footerPixels) {
    const Geometry g = geometry(printer, grid, titleLines, footerPixels);
    Plan out;
    out.rowsPerPage = g.perPage;
    out.rows = tableRows(grid);
    // Rounds up, so 1001 rows at 40 per page need 26 pages; an empty table still has one page.
    out.pages = std::max<qint64>(1, (out.rows + g.perPage - 1) / g.perPage);
    return out;
}

namespace {
bool draw(QPrinter &printer, const DataGrid &grid, const QStringList &titleLines, int footerPixels, Database *db,
          const PageProgress &progress, bool abortWhenStopped) {
    const Geometry g = geometry(printer, grid, titleLines, footerPixels);
    // This planned count, worked out as in plan(), is shown on each page unless more rows turn up.
    const qint64 planned = std::max<qint64>(1, (tableRows(grid) + g.perPage - 1) / g.perPage);
    QPainter p(&printer);
    if (!p.isActive())
        return false;
    PrintRows rows(grid, g.cols, db);
    QStringList cells;
    QVector<int> align;
    bool bold = false;
    // One row is read ahead, so more tells whether anything is left to place before a new page is
    // started.
    bool more = rows.next(cells, align, bold);
    // The pg == 0 test makes sure one page with titles and column headings is drawn even when
    // there are no rows.
    for (qint64 pg = 0; pg == 0 || more; ++pg) {
        if (pg > 0)
            printer.newPage();
        p.setFont(g.headerFont);
        for (int i = 0; i < titleLines.size(); ++i)
            p.drawText(QRectF(0, g.headerH * i, g.page.width(), g.headerH), Qt::AlignCenter, titleLines[i]);
        const GridModel &model = *grid.gridModel();
        double y = g.tableTop;
        // The column titles head every page.
        p.setFont(g.boldBody);
        double x = 0;
        for (int i = 0; i < g.cols.size(); ++i) {
            const QRectF cell(x, y, g.widths[i], g.rowH);
            p.drawRect(cell);
            // Cell text is inset by 15% of the row height on each side.
            p.drawText(cell.adjusted(g.rowH * 0.15, 0, -g.rowH * 0.15, 0), Qt::AlignCenter,
                       model.headerData(g.cols[i], Qt::Horizontal, Qt::DisplayRole).toString());
            x += g.widths[i];
        }
        y += g.rowH;
        for (int r = 0; r < g.perPage && more; ++r) {
            p.setFont(bold ? g.boldBody : g.bodyFont);
            x = 0;
            for (int i = 0; i < g.cols.size(); ++i) {
                const QRectF cell(x, y, g.widths[i], g.rowH);
                p.drawRect(cell);
                p.drawText(cell.adjusted(g.rowH * 0.15, 0, -g.rowH * 0.15, 0), align[i], cells[i]);
                x += g.widths[i];
            }
            y += g.rowH;
            more = rows.next(cells, align, bold);
        }
        p.setFont(g.footerFont);
        // The count comes from the grid; rows added since only lengthen it.
        const qint64 pages = std::max(planned, pg + 1 + (more ? 1 : 0));
        p.drawText(QRectF(0, g.page.height() - g.footerH, g.page.width(), g.footerH), Qt::AlignCenter,
                   QStringLiteral("第 %1 页 共 %2 页").arg(pg + 1).arg(pages));
        // A false from progress stops the drawing after the current page.
        if (progress && !progress(pg + 1)) {
            // A job for a printer is withdrawn before it is sent; the preview's own pages are
            // dropped with the dialog.
            if (abortWhenStopped)
                printer.abort();
            return false;
        }
    }
    return true;
}
} // namespace

bool render(QPrinter &printer, const DataGrid &grid, const QStringList &titleLines, int footerPixels, Database *db,
            const PageProgress &progress) {
    return draw(printer, grid, titleLines, footerPixels, db, progress, true);
}

bool renderPdf(const QString &path, const DataGrid &grid, const QStringList &titleLines, int footerPixels, Database *db,
               const PageProgress &progress) {
    const QFileInfo target(path);
    // The PDF is written under a hidden temporary name in the target's folder, so an existing file
    // is replaced only after rendering has finished.
    const QString temp =
        target.dir().filePath(QStringLiteral(".~") + target.completeBaseName() + QLatin1Char('-') +
                              QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".pdf"));
    bool done = false;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(temp);
        fitOrientation(printer, grid);
        done = render(printer, grid, titleLines, footerPixels, db, progress);
    } // the file is complete once the printer goes
    if (done) {
        // The old file is removed first because QFile::rename does not overwrite an existing file.
        QFile::remove(path);
        done = QFile::rename(temp, path);
    }
    if (!done)
        QFile::remove(temp);
    return done;
}

void print(AppContext &ctx, QWidget *parent, DataGrid &grid, const QStringList &titleLines, int footerPixels) {
    QPrinter printer(QPrinter::HighResolution);
    fitOrientation(printer, grid);
    const Plan planned = plan(printer, grid, titleLines, footerPixels);
    // The page count is checked before any preview: above kMaxPages printing is refused, and above
    // kAskAbovePages the user is asked to confirm.
    if (planned.pages > kMaxPages) {
        ctx.prompts->info(
            QStringLiteral("共%1页，超过打印上限%2页，请缩小查询范围后再打印。").arg(planned.pages).arg(kMaxPages));
        return;
    }
    if (planned.pages > kAskAbovePages && !ctx.prompts->ask(QStringLiteral("共%1页，是否继续打印?").arg(planned.pages)))
        return;
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("PrintPreview"));
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    bool cancelled = false;
    // The preview paints through an engine of its own; printing from it, through the printer's.
    QPrintEngine *const printerEngine = printer.printEngine();
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg, [&](QPrinter *pr) {
        // After one cancelled drawing, later paint requests from the dialog are ignored.
        if (cancelled)
            return;
        const std::unique_ptr<ProgressReport> progress =
            ctx.prompts->progress(QStringLiteral("正在生成打印页面，请稍候..."), planned.pages);
        // Abort is asked for only when the dialog's printer uses the engine of the printer passed
        // in, that is, when printing rather than previewing.
        const bool done = draw(
            *pr, grid, titleLines, footerPixels, &ctx.database(),
            [&progress](qint64 pages) { return progress->step(pages); }, pr->printEngine() == printerEngine);
        if (!done) {
            cancelled = true;
            // The reject is queued so that it runs after this handler returns.
            QMetaObject::invokeMethod(&dlg, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    modal::exec(dlg);
    if (cancelled)
        ctx.prompts->info(QStringLiteral("打印已取消。"));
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

// Takes only the loaded rows that pass the filter, in view order; fields are resolved once against
// the loaded result.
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
    // Loaded rows go out in view order, listed as source rows; a paged query is instead exported
    // again from the database with every row.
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
    // Any other status is an error and is reported with its message.
    default:
        ctx.prompts->error(done.error);
        return false;
    }
}

} // namespace gridexport
