#pragma once

#include "reports/gridcolumn.h"
#include "reports/reportquery.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace xlsx {

// Rows a worksheet holds, its title row included.
constexpr qint64 kSheetRows = 1048576;

// Writes a workbook row by row without holding the rows: a row of column titles, then the data
// rows in order. A sheet holds sheetRows rows; when one is full the rows go on on a new sheet
// that starts with the titles again, named after the first with its part: "cwmxbb_data",
// "cwmxbb_data(2)", ... An optional total row comes last, on the last sheet. Whole numbers and
// numbers are written as numbers, a Money as yuan with two decimals, everything else as text.
// The file is built under a temporary name in the target's folder and takes the target's name
// only in finish(), replacing an older file; anything else (an error on any sheet, a cancel, the
// writer going away) removes it, so no short or half-written workbook is ever left under the
// chosen name.
class SheetWriter {
public:
    explicit SheetWriter(QString path, qint64 sheetRows = kSheetRows);
    ~SheetWriter();
    SheetWriter(const SheetWriter &) = delete;
    SheetWriter &operator=(const SheetWriter &) = delete;

    bool begin(const QStringList &titles, QString *error = nullptr);
    // False once a row could not be written; the rest are not taken then.
    bool addRow(const QVector<QVariant> &cells);
    bool addTotalRow(const QVector<QVariant> &cells); // bold, after the last data row
    // False, with the reason, when any row could not be written (the file is then removed).
    bool finish(QString *error = nullptr);
    void discard();                        // removes what was written
    qint64 rows() const { return m_rows; } // data rows written
    int sheets() const { return m_sheets; }

private:
    struct Book;
    bool writeRow(const QVector<QVariant> &cells, bool total);
    bool addSheet();
    QString m_path;
    QString m_temp;
    qint64 m_sheetRows;
    std::unique_ptr<Book> m_book;
    QStringList m_titles;
    QString m_sheetBase;
    qint64 m_rows = 0;
    qint64 m_rowInSheet = 0; // the last row written on the current sheet (0: the titles)
    int m_sheets = 0;
    QString m_failure; // the first write that failed
};

// Writes titles and rows at once (small tables).
bool writeSheet(const QString &path, const QStringList &titles, const QVector<QVector<QVariant>> &rows,
                QString *error = nullptr);

// What a streamed export came to.
struct Exported {
    enum Status { Written, Cancelled, Failed } status = Failed;
    qint64 rows = 0; // data rows written
    int sheets = 0;  // worksheets the rows took
    QString error;   // when Failed
};
// What a person is told of a written export: nothing more than the file for one sheet; for
// several, "已导出1100000行，共2个工作表。" so that nobody stops reading at the first.
QString exportedText(const Exported &done);
// Called every so many rows with the rows written so far; false stops the export.
using ExportProgress = std::function<bool(qint64 done)>;

// Streams every row of q to a workbook of the given columns, formatted as the grid shows them.
// A cancelled or failed export leaves no file under path (an older file there stays as it was).
// A total row, when given, ends the last sheet; sheetRows as for SheetWriter.
Exported exportQuery(Database &db, const ReportQuery &q, const QVector<GridColumn> &columns, const QString &path,
                     const ExportProgress &progress = {}, const QVector<QVariant> &totalRow = {},
                     qint64 sheetRows = kSheetRows);
// The same over rows already read.
Exported exportRows(const RowSet &rows, const QVector<int> &rowOrder, const QVector<GridColumn> &columns,
                    const QString &path, const ExportProgress &progress = {}, const QVector<QVariant> &totalRow = {},
                    qint64 sheetRows = kSheetRows);

// Rows between two progress calls.
constexpr int kProgressEvery = 500;

// "hycxkye_data.xls" -> "hycxkye_data.xlsx": exports keep the historic name with the format's extension.
QString workbookName(const QString &legacyName);
} // namespace xlsx
