#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>

#include "reports/gridcolumn.h"

class AppContext;
class DataGrid;
class QFont;
class QPrinter;
class QWidget;

// Prints what a grid shows: its visible columns and rows, the "合 计" footer included, under a
// centred page header of title lines; pages are numbered at the bottom.
namespace gridprint {

// 宋体 when installed, otherwise the Chinese font shipped with the program's platform.
QFont pageFont(double pixelSize, bool bold);

// The page footer (page numbers) is footerPixels high: 11 in the list frame, 13 in the query windows.
void render(QPrinter &printer, const DataGrid &grid, const QStringList &titleLines, int footerPixels = 11);

// Renders to a PDF file; what the preview shows, for checking without a dialog.
bool renderPdf(const QString &path, const DataGrid &grid, const QStringList &titleLines, int footerPixels = 11);

// Opens the print preview (run through modal::exec), from which the user prints.
void preview(QWidget *parent, const DataGrid &grid, const QStringList &titleLines, int footerPixels = 11);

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
