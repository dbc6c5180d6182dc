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

// Writes a one-sheet workbook row by row without holding the rows: a row of column titles, then
// the data rows in order. Whole numbers and numbers are written as numbers, a Money as yuan with
// two decimals, everything else as text. The file is built under a temporary name in the target's
// folder and takes the target's name only in finish(), replacing an older file; anything else
// (an error, a cancel, the writer going away) removes it, so no half-written workbook is ever left
// under the chosen name.
class SheetWriter {
public:
    explicit SheetWriter(QString path);
    ~SheetWriter();
    SheetWriter(const SheetWriter &) = delete;
    SheetWriter &operator=(const SheetWriter &) = delete;

    bool begin(const QStringList &titles, QString *error = nullptr);
    void addRow(const QVector<QVariant> &cells);
    bool finish(QString *error = nullptr);
    void discard(); // removes what was written
    qint64 rows() const { return m_rows; }

private:
    struct Book;
    QString m_path;
    QString m_temp;
    std::unique_ptr<Book> m_book;
    qint64 m_rows = 0;
};

// Writes titles and rows at once (small tables).
bool writeSheet(const QString &path, const QStringList &titles, const QVector<QVector<QVariant>> &rows,
                QString *error = nullptr);

// What a streamed export came to.
struct Exported {
    enum Status { Written, Cancelled, Failed } status = Failed;
    qint64 rows = 0; // data rows written
    QString error;   // when Failed
};
// Called every so many rows with the rows written so far; false stops the export.
using ExportProgress = std::function<bool(qint64 done)>;

// Streams every row of q to a workbook of the given columns, formatted as the grid shows them.
// A cancelled or failed export leaves no file under path (an older file there stays as it was).
Exported exportQuery(Database &db, const ReportQuery &q, const QVector<GridColumn> &columns, const QString &path,
                     const ExportProgress &progress = {});
// The same over rows already read.
Exported exportRows(const RowSet &rows, const QVector<int> &rowOrder, const QVector<GridColumn> &columns,
                    const QString &path, const ExportProgress &progress = {});

// Rows between two progress calls.
constexpr int kProgressEvery = 500;

// "hycxkye_data.xls" -> "hycxkye_data.xlsx": exports keep the historic name with the format's extension.
QString workbookName(const QString &legacyName);
} // namespace xlsx
