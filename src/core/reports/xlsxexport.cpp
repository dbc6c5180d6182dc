/*
 * Writes report rows into an xlsx workbook through libxlsxwriter in constant-memory mode, going on
 * to a new worksheet when one fills. SheetWriter is driven as begin, then addRow as often as
 * needed, then an optional addTotalRow, then finish or discard. The file is built under a
 * temporary name in the target's folder and renamed over the target only after the workbook closes
 * without error. The first failed write is kept in m_failure: later rows are refused and finish
 * reports it. stream() feeds a SheetWriter from a callback that walks either a database cursor
 * (exportQuery) or rows already read (exportRows), and asks the progress callback every
 * kProgressEvery rows whether to go on.
 */
#include "reports/xlsxexport.h"

#include "app/money.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cmath>
#include <filesystem>
#include <xlsxwriter.h>

namespace xlsx {
namespace {
// Only integer and floating types count, and only finite values; NaN or infinity falls through to
// the text branch of writeRow.
bool isNumber(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return std::isfinite(v.toDouble());
    default:
        return false;
    }
}

// error may be null, since callers pass their optional out parameter straight through.
void fail(QString *error, const QString &text) {
    if (error)
        *error = text;
}
} // namespace

struct SheetWriter::Book {
    lxw_workbook *wb = nullptr;
    lxw_worksheet *ws = nullptr;
    lxw_format *bold = nullptr;
    lxw_format *money = nullptr;
    lxw_format *boldMoney = nullptr;
    // options.tmpdir in begin() points into this array's buffer, which lives exactly as long as
    // the Book.
    QByteArray tmpdir; // libxlsxwriter's own scratch files, beside the target
};

namespace {
// A sheet's name is at most 31 characters and holds none of []:*?/\ .
QString sheetBase(const QString &fileBase) {
    // Example: "a/b:c" becomes "a_b_c"; a leading apostrophe is dropped, and a name left empty
    // becomes "数据".
    QString out;
    for (const QChar c : fileBase)
        out += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char('_') : c;
    out = out.trimmed();
    if (out.startsWith(QLatin1Char('\'')))
        out.remove(0, 1);
    // Room for the part, "(9999)", within the 31.
    out = out.left(25);
    return out.isEmpty() ? QStringLiteral("数据") : out;
}
} // namespace

// A value below 2 is raised to 2, so each sheet holds its title row and at least one data row.
SheetWriter::SheetWriter(QString path, qint64 sheetRows)
    : m_path(std::move(path)), m_sheetRows(std::max<qint64>(sheetRows, 2)) {}

SheetWriter::~SheetWriter() {
    // A writer dropped without finish() frees the workbook and removes its temporary file.
    discard();
}

bool SheetWriter::begin(const QStringList &titles, QString *error) {
    const QFileInfo target(m_path);
    if (!target.dir().exists()) {
        fail(error, QStringLiteral("无法创建文件 %1").arg(m_path));
        return false;
    }
    if (target.exists() && !target.isWritable()) {
        fail(error, QStringLiteral("无法替换文件 %1").arg(m_path));
        return false;
    }
    // The name ".~<base>-<12 hex digits>.xlsx" sits in the target's own folder, so the rename in
    // finish() stays within one folder; the random part keeps two exports to the same target
    // apart.
    m_temp = target.dir().filePath(QStringLiteral(".~") + target.completeBaseName() + QLatin1Char('-') +
                                   QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".xlsx"));
    m_book = std::make_unique<Book>();
    m_book->tmpdir = QFile::encodeName(target.dir().absolutePath());
    lxw_workbook_options options{};
    // In this mode rows must be written in increasing order, which writeRow keeps by only ever
    // moving to the next row or a new sheet.
    options.constant_memory = LXW_TRUE; // each row goes to disk as it is written
    options.tmpdir = m_book->tmpdir.data();
    const QByteArray file = QFile::encodeName(m_temp);
    m_book->wb = workbook_new_opt(file.constData(), &options);
    if (!m_book->wb) {
        m_book.reset();
        fail(error, QStringLiteral("无法创建文件 %1").arg(m_path));
        return false;
    }
    m_book->bold = workbook_add_format(m_book->wb);
    format_set_bold(m_book->bold);
    m_book->money = workbook_add_format(m_book->wb);
    format_set_num_format(m_book->money, "0.00");
    m_book->boldMoney = workbook_add_format(m_book->wb);
    format_set_num_format(m_book->boldMoney, "0.00");
    format_set_bold(m_book->boldMoney);
    m_titles = titles;
    m_sheetBase = sheetBase(target.completeBaseName());
    m_rows = 0;
    m_sheets = 0;
    m_failure.clear();
    // If even the first sheet cannot be added, discard() frees the workbook and removes the
    // temporary file.
    if (!addSheet()) {
        fail(error, m_failure);
        discard();
        return false;
    }
    return true;
}

bool SheetWriter::addSheet() {
    ++m_sheets;
    // Example: the third sheet of "cwmxbb_data" is "cwmxbb_data(3)".
    const QString name = m_sheets == 1 ? m_sheetBase : m_sheetBase + QStringLiteral("(%1)").arg(m_sheets);
    m_book->ws = workbook_add_worksheet(m_book->wb, name.toUtf8().constData());
    if (!m_book->ws) {
        m_failure = QStringLiteral("无法添加工作表 %1").arg(name);
        return false;
    }
    // Row 0 holds the bold titles, so the next data row goes to row 1.
    m_rowInSheet = 0;
    for (int c = 0; c < m_titles.size(); ++c) {
        const lxw_error rc = worksheet_write_string(m_book->ws, 0, static_cast<lxw_col_t>(c),
                                                    m_titles[c].toUtf8().constData(), m_book->bold);
        if (rc != LXW_NO_ERROR) {
            m_failure = QString::fromUtf8(lxw_strerror(rc));
            return false;
        }
    }
    return true;
}

bool SheetWriter::writeRow(const QVector<QVariant> &cells, bool total) {
    if (!m_book || !m_failure.isEmpty())
        return false;
    // With kSheetRows, rows 0 to 1048575 fill a sheet: titles plus 1048575 data rows, so 1100000
    // rows take two sheets.
    if (m_rowInSheet + 1 >= m_sheetRows && !addSheet())
        return false;
    const auto row = static_cast<lxw_row_t>(++m_rowInSheet);
    lxw_format *const text = total ? m_book->bold : nullptr;
    // Data rows use the default text format and plain "0.00" money; the total row uses the bold
    // forms of both.
    lxw_format *const money = total ? m_book->boldMoney : m_book->money;
    for (int c = 0; c < cells.size(); ++c) {
        const QVariant &v = cells[c];
        const auto col = static_cast<lxw_col_t>(c);
        lxw_error rc = LXW_NO_ERROR;
        // A Money of 12345 fen is written as 123.45; a null or empty cell is skipped and stays
        // blank.
        if (v.typeId() == qMetaTypeId<Money>())
            rc = worksheet_write_number(m_book->ws, row, col, static_cast<double>(v.value<Money>().fen()) / 100.0,
                                        money);
        else if (isNumber(v))
            rc = worksheet_write_number(m_book->ws, row, col, v.toDouble(), text);
        else if (!v.isNull() && !v.toString().isEmpty())
            rc = worksheet_write_string(m_book->ws, row, col, v.toString().toUtf8().constData(), text);
        if (rc != LXW_NO_ERROR) {
            // A cell left out is a short file: the whole export fails.
            m_failure = QStringLiteral("第%1行第%2列无法写入: %3")
                            .arg(m_rows + 1 + (total ? 1 : 0))
                            .arg(c + 1)
                            .arg(QString::fromUtf8(lxw_strerror(rc)));
            return false;
        }
    }
    return true;
}

bool SheetWriter::addRow(const QVector<QVariant> &cells) {
    if (!writeRow(cells, false))
        return false;
    // Only data rows written in full are counted; the total row is not.
    ++m_rows;
    return true;
}

bool SheetWriter::addTotalRow(const QVector<QVariant> &cells) {
    return writeRow(cells, true);
}

bool SheetWriter::finish(QString *error) {
    if (!m_book) {
        fail(error, QStringLiteral("无法创建文件 %1").arg(m_path));
        return false;
    }
    if (!m_failure.isEmpty()) {
        fail(error, m_failure);
        discard();
        return false;
    }
    // workbook_close also frees the workbook, so the Book is dropped without lxw_workbook_free,
    // and discard() later finds nothing to free.
    const lxw_error rc = workbook_close(m_book->wb);
    m_book.reset();
    if (rc != LXW_NO_ERROR) {
        QFile::remove(m_temp);
        m_temp.clear();
        fail(error, QString::fromUtf8(lxw_strerror(rc)));
        return false;
    }
    // One rename in the same folder: the old file is replaced whole, never seen half-written.
    std::error_code ec;
    // A failed rename leaves any older file under the target name as it was.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(m_temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(m_path).toStdString()), ec);
    if (ec) {
        QFile::remove(m_temp);
        m_temp.clear();
        fail(error, QStringLiteral("无法替换文件 %1").arg(m_path));
        return false;
    }
    m_temp.clear();
    return true;
}

// Can run more than once, as after finish(): each step checks its state and clears it.
void SheetWriter::discard() {
    if (m_book) {
        lxw_workbook_free(m_book->wb); // nothing more is written; the scratch files go with it
        m_book.reset();
    }
    if (!m_temp.isEmpty()) {
        QFile::remove(m_temp);
        m_temp.clear();
    }
}

bool writeSheet(const QString &path, const QStringList &titles, const QVector<QVector<QVariant>> &rows,
                QString *error) {
    SheetWriter w(path);
    if (!w.begin(titles, error))
        return false;
    for (const auto &row : rows)
        w.addRow(row);
    return w.finish(error);
}

namespace {
QStringList titlesOf(const QVector<GridColumn> &columns) {
    QStringList out;
    for (const GridColumn &c : columns)
        out << c.title;
    return out;
}

// Writes the rows each batch gives, the cells through the grid's own formatting.
Exported stream(const QVector<GridColumn> &columns, const QString &path, const ExportProgress &progress,
                const QVector<QVariant> &totalRow, qint64 sheetRows,
                const std::function<void(const std::function<bool(const RowSet &, int)> &)> &eachRow) {
    Exported out;
    SheetWriter w(path, sheetRows);
    if (!w.begin(titlesOf(columns), &out.error))
        return out;
    QStringList resolvedFor;
    QVector<int> fields;
    QVector<QVariant> cells(columns.size());
    bool stopped = false;
    eachRow([&](const RowSet &rows, int r) {
        // Field indexes are resolved again only when a batch's column names differ from the last
        // batch's.
        if (fields.isEmpty() || resolvedFor != rows.columns) {
            resolvedFor = rows.columns;
            fields = gridcell::fieldIndexes(columns, rows.columns);
        }
        for (int c = 0; c < columns.size(); ++c)
            cells[c] = gridcell::exported(columns[c], rows, r, fields[c]);
        if (!w.addRow(cells))
            return false; // finish() gives the reason
        // Progress is asked at each multiple of kProgressEvery, e.g. after rows 500 and 1000; a
        // false answer ends the walk.
        if (progress && w.rows() % kProgressEvery == 0 && !progress(w.rows()))
            stopped = true;
        return !stopped;
    });
    if (stopped) {
        // Cancelling removes the temporary file; an older file under path stays untouched.
        w.discard();
        out.status = Exported::Cancelled;
        out.rows = w.rows();
        return out;
    }
    out.rows = w.rows();
    // A last progress call carries the full count; a false answer still cancels, before the total
    // row is written.
    if (progress && !progress(w.rows())) {
        w.discard();
        out.status = Exported::Cancelled;
        return out;
    }
    if (!totalRow.isEmpty())
        w.addTotalRow(totalRow);
    out.sheets = w.sheets();
    out.status = w.finish(&out.error) ? Exported::Written : Exported::Failed;
    return out;
}
} // namespace

Exported exportQuery(Database &db, const ReportQuery &q, const QVector<GridColumn> &columns, const QString &path,
                     const ExportProgress &progress, const QVector<QVariant> &totalRow, qint64 sheetRows) {
    return stream(columns, path, progress, totalRow, sheetRows,
                  [&](const std::function<bool(const RowSet &, int)> &write) {
                      // The cursor fills rows batch by batch; returning from this callback stops
                      // reading once write refuses a row.
                      reportquery::Cursor cur(db, q);
                      RowSet rows;
                      while (cur.next(rows))
                          for (int r = 0; r < rows.size(); ++r)
                              if (!write(rows, r))
                                  return;
                  });
}

Exported exportRows(const RowSet &rows, const QVector<int> &rowOrder, const QVector<GridColumn> &columns,
                    const QString &path, const ExportProgress &progress, const QVector<QVariant> &totalRow,
                    qint64 sheetRows) {
    return stream(columns, path, progress, totalRow, sheetRows,
                  [&](const std::function<bool(const RowSet &, int)> &write) {
                      // Only the indexes in rowOrder are written, in that order.
                      for (int r : rowOrder)
                          if (!write(rows, r))
                              return;
                  });
}

QString exportedText(const Exported &done) {
    // Nothing is said for one sheet, nor for a cancelled or failed export.
    if (done.status != Exported::Written || done.sheets <= 1)
        return {};
    return QStringLiteral("已导出%1行，共%2个工作表。").arg(done.rows).arg(done.sheets);
}

QString workbookName(const QString &legacyName) {
    const QFileInfo fi(legacyName);
    // completeBaseName drops the folder and only the last suffix, e.g. "dir/a.b.xls" gives
    // "a.b.xlsx".
    return fi.completeBaseName() + QStringLiteral(".xlsx");
}
} // namespace xlsx
