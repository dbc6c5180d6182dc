#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

#include "reports/gridcolumn.h"

class AppContext;
class DataGrid;
class QFont;
class QPrinter;
class QWidget;

class Database;

// Prints what a grid shows: its visible columns and rows, the "合 计" footer included, under a
// centred page header of title lines; pages are numbered at the bottom. A grid read through its
// query is printed by reading the query forward again, a batch at a time, never by loading every
// row into the grid, so a long result costs the pages, not the rows.
namespace gridprint {

// Above this many pages the person is asked first ("共N页，是否继续打印?").
constexpr int kAskAbovePages = 20;
// The most pages a print builds: the preview keeps every page it built as a picture (about
// 100 KB a page of the financial detail), and it must open within 10 s and 200 MB; writing the
// pages straight to a PDF holds no pages but takes longer a page. A longer result is refused with
// its page count.
constexpr int kMaxPages = 500;

// 宋体 when installed, otherwise the Chinese font shipped with the program's platform.
QFont pageFont(double pixelSize, bool bold);

// How the grid falls on the printer's pages, from the row count the grid already knows (for a
// query, the count it gave), before any row is read.
struct Plan {
    int rowsPerPage = 1;
    qint64 rows = 0; // table rows, the footer included
    qint64 pages = 1;
};
Plan plan(QPrinter &printer, const DataGrid &grid, const QStringList &titleLines, int footerPixels = 11);

// Called after each page with the pages done; false stops the print.
using PageProgress = std::function<bool(qint64 pagesDone)>;

// The page footer (page numbers) is footerPixels high: 11 in the list frame, 13 in the query windows.
// With db, a grid read through its query that has not loaded every row is read from its query
// again; otherwise the loaded rows are printed. False when stopped (the print run is aborted) or
// nothing could be painted.
bool render(QPrinter &printer, const DataGrid &grid, const QStringList &titleLines, int footerPixels = 11,
            Database *db = nullptr, const PageProgress &progress = {});

// Renders to a PDF file; what the preview shows, for checking without a dialog. Written under a
// temporary name and renamed when complete: a stopped print leaves no file.
bool renderPdf(const QString &path, const DataGrid &grid, const QStringList &titleLines, int footerPixels = 11,
               Database *db = nullptr, const PageProgress &progress = {});

// "打印": counts the pages, refuses a result over kMaxPages and asks above kAskAbovePages, then
// opens the print preview (run through modal::exec), whose pages are built with progress and a
// working "取消"; cancelled, the preview closes, nothing is printed and "打印已取消。" is said.
void print(AppContext &ctx, QWidget *parent, DataGrid &grid, const QStringList &titleLines, int footerPixels = 11);

} // namespace gridprint

// The grid's visible columns as a spreadsheet sees them: titles, then one row per data row with
// money as Money, numbers as numbers and everything else as the text shown.
namespace gridexport {
QVector<GridColumn> columns(const DataGrid &grid);
QStringList titles(const DataGrid &grid);
QVector<QVector<QVariant>> rows(const DataGrid &grid);
// Writes the grid's visible columns to the workbook at path, row by row: a grid read through its
// query streams every row of the query again (not only the rows scrolled to), any other grid
// writes the rows it shows. Progress is shown with a way to cancel; a cancelled export leaves no
// file and says "导出已取消，未生成文件。", a failure shows its reason. True when the file was written.
bool save(AppContext &ctx, const DataGrid &grid, const QString &path);
} // namespace gridexport
