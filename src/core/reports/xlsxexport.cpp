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

void fail(QString *error, const QString &text) {
    if (error)
        *error = text;
}
} // namespace

struct SheetWriter::Book {
    lxw_workbook *wb = nullptr;
    lxw_worksheet *ws = nullptr;
    lxw_format *money = nullptr;
    QByteArray tmpdir; // libxlsxwriter's own scratch files, beside the target
};

SheetWriter::SheetWriter(QString path) : m_path(std::move(path)) {}

SheetWriter::~SheetWriter() {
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
    m_temp = target.dir().filePath(QStringLiteral(".~") + target.completeBaseName() + QLatin1Char('-') +
                                   QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".xlsx"));
    m_book = std::make_unique<Book>();
    m_book->tmpdir = QFile::encodeName(target.dir().absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // each row goes to disk as it is written
    options.tmpdir = m_book->tmpdir.data();
    const QByteArray file = QFile::encodeName(m_temp);
    m_book->wb = workbook_new_opt(file.constData(), &options);
    if (!m_book->wb) {
        m_book.reset();
        fail(error, QStringLiteral("无法创建文件 %1").arg(m_path));
        return false;
    }
    m_book->ws = workbook_add_worksheet(m_book->wb, nullptr);
    lxw_format *bold = workbook_add_format(m_book->wb);
    format_set_bold(bold);
    m_book->money = workbook_add_format(m_book->wb);
    format_set_num_format(m_book->money, "0.00");
    for (int c = 0; c < titles.size(); ++c)
        worksheet_write_string(m_book->ws, 0, static_cast<lxw_col_t>(c), titles[c].toUtf8().constData(), bold);
    return true;
}

void SheetWriter::addRow(const QVector<QVariant> &cells) {
    if (!m_book)
        return;
    const auto row = static_cast<lxw_row_t>(++m_rows);
    for (int c = 0; c < cells.size(); ++c) {
        const QVariant &v = cells[c];
        const auto col = static_cast<lxw_col_t>(c);
        if (v.typeId() == qMetaTypeId<Money>())
            worksheet_write_number(m_book->ws, row, col, static_cast<double>(v.value<Money>().fen()) / 100.0,
                                   m_book->money);
        else if (isNumber(v))
            worksheet_write_number(m_book->ws, row, col, v.toDouble(), nullptr);
        else if (!v.isNull() && !v.toString().isEmpty())
            worksheet_write_string(m_book->ws, row, col, v.toString().toUtf8().constData(), nullptr);
    }
}

bool SheetWriter::finish(QString *error) {
    if (!m_book) {
        fail(error, QStringLiteral("无法创建文件 %1").arg(m_path));
        return false;
    }
    const lxw_error rc = workbook_close(m_book->wb);
    m_book.reset();
    if (rc != LXW_NO_ERROR) {
        QFile::remove(m_temp);
        fail(error, QString::fromUtf8(lxw_strerror(rc)));
        return false;
    }
    // One rename in the same folder: the old file is replaced whole, never seen half-written.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(m_temp).toStdString()),
                            std::filesystem::path(QFile::encodeName(m_path).toStdString()), ec);
    if (ec) {
        QFile::remove(m_temp);
        fail(error, QStringLiteral("无法替换文件 %1").arg(m_path));
        return false;
    }
    m_temp.clear();
    return true;
}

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
                const std::function<void(const std::function<bool(const RowSet &, int)> &)> &eachRow) {
    Exported out;
    SheetWriter w(path);
    if (!w.begin(titlesOf(columns), &out.error))
        return out;
    QStringList resolvedFor;
    QVector<int> fields;
    QVector<QVariant> cells(columns.size());
    bool stopped = false;
    eachRow([&](const RowSet &rows, int r) {
        if (fields.isEmpty() || resolvedFor != rows.columns) {
            resolvedFor = rows.columns;
            fields = gridcell::fieldIndexes(columns, rows.columns);
        }
        for (int c = 0; c < columns.size(); ++c)
            cells[c] = gridcell::exported(columns[c], rows, r, fields[c]);
        w.addRow(cells);
        if (progress && w.rows() % kProgressEvery == 0 && !progress(w.rows()))
            stopped = true;
        return !stopped;
    });
    if (stopped) {
        w.discard();
        out.status = Exported::Cancelled;
        out.rows = w.rows();
        return out;
    }
    out.rows = w.rows();
    if (progress && !progress(w.rows())) {
        w.discard();
        out.status = Exported::Cancelled;
        return out;
    }
    out.status = w.finish(&out.error) ? Exported::Written : Exported::Failed;
    return out;
}
} // namespace

Exported exportQuery(Database &db, const ReportQuery &q, const QVector<GridColumn> &columns, const QString &path,
                     const ExportProgress &progress) {
    return stream(columns, path, progress, [&](const std::function<bool(const RowSet &, int)> &write) {
        reportquery::Cursor cur(db, q);
        RowSet rows;
        while (cur.next(rows))
            for (int r = 0; r < rows.size(); ++r)
                if (!write(rows, r))
                    return;
    });
}

Exported exportRows(const RowSet &rows, const QVector<int> &rowOrder, const QVector<GridColumn> &columns,
                    const QString &path, const ExportProgress &progress) {
    return stream(columns, path, progress, [&](const std::function<bool(const RowSet &, int)> &write) {
        for (int r : rowOrder)
            if (!write(rows, r))
                return;
    });
}

QString workbookName(const QString &legacyName) {
    const QFileInfo fi(legacyName);
    return fi.completeBaseName() + QStringLiteral(".xlsx");
}
} // namespace xlsx
