#include "reports/reportquery.h"

#include "app/money.h"

namespace reportquery {
namespace {

QStringList columnsOf(Statement &st) {
    QStringList out;
    const int n = st.columnCount();
    for (int i = 0; i < n; ++i)
        out << st.columnName(i);
    return out;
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

QHash<QString, QVariant> totals(Database &db, const ReportQuery &q, const QStringList &fields) {
    QHash<QString, QVariant> out;
    QStringList stored, computed;
    for (const QString &f : fields)
        (q.computed.contains(f, Qt::CaseInsensitive) ? computed : stored) << f;
    if (!stored.isEmpty()) {
        QStringList sums;
        for (const QString &f : stored)
            sums << QStringLiteral("sum(q.%1) as %1").arg(f); // the grids' own field names, never typed text
        const RowSet rs = db.query(QStringLiteral("select ") + sums.join(QLatin1Char(',')) + QStringLiteral(" from (") +
                                       q.select + QStringLiteral(") q"),
                                   q.params);
        for (int i = 0; i < stored.size(); ++i)
            out.insert(stored[i], QVariant::fromValue<qint64>(rs.rows.value(0).value(i).toLongLong()));
    }
    if (!computed.isEmpty()) {
        QVector<qint64> sums(computed.size(), 0);
        Cursor cur(db, q, 1024);
        RowSet rows;
        while (cur.next(rows)) {
            for (int i = 0; i < computed.size(); ++i) {
                const int c = rows.column(computed[i]);
                for (const auto &row : rows.rows)
                    sums[i] += row.value(c).toLongLong();
            }
        }
        for (int i = 0; i < computed.size(); ++i)
            out.insert(computed[i], QVariant::fromValue<qint64>(sums[i]));
    }
    return out;
}

Cursor::Cursor(Database &db, const ReportQuery &q, int batch)
    : m_st(db.prepare(q.select + q.orderBy)), m_q(q), m_batch(batch > 0 ? batch : 256) {
    m_st.bindAll(q.params);
}

bool Cursor::next(RowSet &rows) {
    rows.rows.clear();
    if (m_done)
        return false;
    while (rows.rows.size() < m_batch) {
        if (!m_st.next()) {
            m_done = true;
            break;
        }
        if (m_columns.isEmpty())
            m_columns = columnsOf(m_st);
        const int n = static_cast<int>(m_columns.size());
        QVector<QVariant> row;
        row.reserve(n + m_q.computed.size());
        for (int i = 0; i < n; ++i)
            row << m_st.value(i);
        rows.rows << row;
    }
    if (rows.rows.isEmpty())
        return false;
    rows.columns = m_columns;
    completeRows(m_q, rows);
    return true;
}

} // namespace reportquery
