#include "reports/reportquery.h"

#include "app/money.h"

namespace reportquery {
namespace {

QStringList columnsOf(const Statement &st) {
    QStringList out;
    const int n = st.columnCount();
    for (int i = 0; i < n; ++i)
        out << st.columnName(i);
    return out;
}

// The current row's selected values, with room for the computed ones complete() appends.
QVector<QVariant> rowOf(const Statement &st, int columns, const ReportQuery &q) {
    QVector<QVariant> row;
    row.reserve(columns + q.computed.size());
    for (int i = 0; i < columns; ++i)
        row << st.value(i);
    return row;
}

void completeRows(const ReportQuery &q, RowSet &rows) {
    if (q.complete)
        q.complete(rows);
}

} // namespace

int count(Database &db, const ReportQuery &q) {
    return static_cast<int>(
        db.scalar(QStringLiteral("select count(*) from (") + q.select + QStringLiteral(") q"), q.params).toLongLong());
}

RowSet page(Database &db, const ReportQuery &q, int offset, int limit) {
    Params params = q.params;
    params.emplace_back(QStringLiteral(":pg_limit"), limit);
    params.emplace_back(QStringLiteral(":pg_offset"), offset);
    RowSet rs = db.query(q.select + q.orderBy + QStringLiteral(" limit :pg_limit offset :pg_offset"), params);
    completeRows(q, rs);
    return rs;
}

RowSet all(Database &db, const ReportQuery &q) {
    RowSet rs = db.query(q.select + q.orderBy, q.params);
    completeRows(q, rs);
    return rs;
}

namespace {

// Count and stored sums by the statement's own aggregates.
Summary summarizeStored(Database &db, const ReportQuery &q, const QStringList &stored) {
    QStringList parts{QStringLiteral("count(*) as pg_rows")};
    for (const QString &f : stored)
        parts << QStringLiteral("sum(q.%1) as %1").arg(f); // the grids' own field names, never typed text
    const RowSet rs = db.query(QStringLiteral("select ") + parts.join(QLatin1Char(',')) + QStringLiteral(" from (") +
                                   q.select + QStringLiteral(") q"),
                               q.params);
    Summary out;
    out.rows = static_cast<int>(rs.rows.value(0).value(0).toLongLong());
    for (int i = 0; i < stored.size(); ++i)
        out.totals.insert(stored[i], QVariant::fromValue<qint64>(rs.rows.value(0).value(i + 1).toLongLong()));
    return out;
}
} // namespace

Summary summarize(Database &db, const ReportQuery &q, const QStringList &fields) {
    if (q.summary)
        if (std::optional<Summary> kept = q.summary(db, fields))
            return *kept;
    QStringList stored, computed;
    for (const QString &f : fields)
        (q.computed.contains(f, Qt::CaseInsensitive) ? computed : stored) << f;
    if (computed.isEmpty())
        return summarizeStored(db, q, stored);

    // One unordered walk: count, stored columns and computed amounts together.
    RowStream rows(db, q.select, q.params);
    Summary out;
    QVector<qint64> sums(fields.size(), 0);
    QVector<int> storedAt;
    QVector<ReportQuery::LineAmount> readers;
    bool byRows = false;
    QStringList columns; // set at the first row
    RowSet batch;        // only when a computed field has no reader: whole rows through complete()
    auto flush = [&] {
        if (batch.rows.isEmpty())
            return;
        batch.columns = columns; // complete() appends the computed ones
        q.complete(batch);
        for (int i = 0; i < computed.size(); ++i) {
            const int c = batch.column(computed[i]);
            for (const auto &row : batch.rows)
                sums[stored.size() + i] += row.value(c).toLongLong();
        }
        batch.rows.clear();
    };
    while (rows.next()) {
        const Statement &st = rows.row();
        if (columns.isEmpty()) {
            columns = rows.columns();
            for (const QString &f : stored) {
                const int at = columnIndex(columns, f);
                if (at < 0)
                    throw DbError(QStringLiteral("统计列 %1 不在查询结果中").arg(f));
                storedAt << at;
            }
            for (const QString &f : computed) {
                readers << (q.lineAmount ? q.lineAmount(f, columns) : ReportQuery::LineAmount());
                byRows = byRows || !readers.back();
            }
        }
        ++out.rows;
        for (int i = 0; i < storedAt.size(); ++i)
            sums[i] += st.money(storedAt[i]).fen();
        if (byRows) {
            batch.rows << rowOf(st, static_cast<int>(columns.size()), q);
            if (batch.rows.size() == 1024)
                flush();
        } else {
            for (int i = 0; i < readers.size(); ++i)
                sums[stored.size() + i] += readers[i](st);
        }
    }
    flush();
    for (int i = 0; i < stored.size(); ++i)
        out.totals.insert(stored[i], QVariant::fromValue<qint64>(sums[i]));
    for (int i = 0; i < computed.size(); ++i)
        out.totals.insert(computed[i], QVariant::fromValue<qint64>(sums[stored.size() + i]));
    return out;
}

QHash<QString, QVariant> totals(Database &db, const ReportQuery &q, const QStringList &fields) {
    return summarize(db, q, fields).totals;
}

RowStream::RowStream(Database &db, const QString &sql, const Params &params, int batch)
    : m_db(db), m_batch(batch > 0 ? batch : 1024) {
    if (db.engine() == Database::Engine::Embedded) {
        m_st = std::make_unique<Statement>(db, sql);
        m_st->bindAll(params);
        return;
    }
    // Held past the end of the statement's own transaction, so it works with or without an open
    // one; the server keeps the result, the program a batch.
    static int serial = 0;
    m_cursor = QStringLiteral("report_rows_%1").arg(++serial);
    Statement declare(db,
                      QStringLiteral("declare ") + m_cursor + QStringLiteral(" no scroll cursor with hold for ") + sql);
    declare.bindAll(params);
    declare.exec();
    m_st = std::make_unique<Statement>(db, QStringLiteral("fetch forward %1 from %2").arg(m_batch).arg(m_cursor));
}

RowStream::~RowStream() {
    if (m_cursor.isEmpty())
        return;
    m_st.reset();
    try {
        m_db.exec(QStringLiteral("close ") + m_cursor);
    } catch (const DbError &) {
        // The connection went away with the cursor; nothing is left to close.
    }
}

bool RowStream::next() {
    if (m_done)
        return false;
    if (m_st->next()) {
        ++m_inBatch;
        return true;
    }
    // The server's batch ran out: a short one was the last, a full one asks for the next.
    if (m_cursor.isEmpty() || m_inBatch < m_batch) {
        m_done = true;
        return false;
    }
    m_inBatch = 0;
    m_st->reset();
    if (!m_st->next()) {
        m_done = true;
        return false;
    }
    ++m_inBatch;
    return true;
}

const Statement &RowStream::row() const {
    return *m_st;
}

QStringList RowStream::columns() const {
    return columnsOf(*m_st);
}

Cursor::Cursor(Database &db, const ReportQuery &q, int batch)
    : m_st(db, q.select + q.orderBy, q.params, 1024), m_q(q), m_batch(batch > 0 ? batch : 256) {}

bool Cursor::next(RowSet &rows) {
    rows.rows.clear();
    while (rows.rows.size() < m_batch && m_st.next()) {
        if (m_columns.isEmpty())
            m_columns = m_st.columns();
        rows.rows << rowOf(m_st.row(), static_cast<int>(m_columns.size()), m_q);
    }
    if (rows.rows.isEmpty())
        return false;
    rows.columns = m_columns;
    completeRows(m_q, rows);
    return true;
}

} // namespace reportquery
