#include "reports/reportquery.h"

#include "app/money.h"
#include "frontdesk/received.h"

#include <algorithm>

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

// The columns a line's share is split from (ReportQuery::Shares).
struct ShareColumns {
    int group = -1, line = -1, amount = -1, paid = -1;
    explicit ShareColumns(const QStringList &columns)
        : group(columnIndex(columns, QStringLiteral("KHConsumeSN"))),
          line(columnIndex(columns, QStringLiteral("LineID"))), amount(columnIndex(columns, QStringLiteral("RealPay"))),
          paid(columnIndex(columns, QStringLiteral("GroupPaid"))) {
        if (group < 0 || line < 0 || amount < 0 || paid < 0)
            throw DbError(QStringLiteral("分摊金额所需的列不在查询结果中"));
    }
};

// Appends each row's share of its group's payable. The rows come in the statement's order, a
// group's rows together; firstWhole and lastWhole say whether the first and the last group of the
// rows are all of that group's rows in the result (the rows start or end the result, or were cut
// at a group's end). A group whose lines are not all here is read whole.
void addShares(Database &db, const ReportQuery &q, RowSet &rows, bool firstWhole, bool lastWhole) {
    rows.columns << q.shares->field;
    if (rows.rows.isEmpty())
        return;
    const ShareColumns at(rows.columns);
    struct Run {
        int begin, end;
        QString group;
        bool whole;
    };
    QVector<Run> runs;
    for (int r = 0; r < rows.rows.size(); ++r) {
        const QString group = rows.rows[r][at.group].toString();
        if (runs.isEmpty() || runs.back().group != group)
            runs.append({r, r + 1, group, false});
        else
            runs.back().end = r + 1;
    }
    QStringList missing;
    for (int i = 0; i < runs.size(); ++i) {
        Run &run = runs[i];
        run.whole = q.shares->wholeGroups && (i > 0 || firstWhole) && (i + 1 < runs.size() || lastWhole);
        if (!run.whole)
            missing << run.group;
    }
    const QHash<QString, QVector<received::Line>> read = received::groupLines(db, missing);
    for (const Run &run : runs) {
        QVector<received::Line> lines;
        if (run.whole) {
            for (int r = run.begin; r < run.end; ++r)
                lines.append(
                    {rows.rows[r][at.line].toLongLong(), Money::fromFen(rows.rows[r][at.amount].toLongLong())});
            std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) { return a.id < b.id; });
        } else {
            lines = read.value(run.group);
        }
        const QHash<qint64, Money> shares =
            received::shares(Money::fromFen(rows.rows[run.begin][at.paid].toLongLong()), lines);
        for (int r = run.begin; r < run.end; ++r)
            rows.rows[r].push_back(shares.value(rows.rows[r][at.line].toLongLong()).fen());
    }
}

// Sums the shares of the lines of a walk in the statement's order, group by group: a group's
// shares are split when its last line has been met (with wholeGroups), or its lines read whole a
// batch of groups at a time.
class ShareSum {
public:
    ShareSum(Database &db, bool wholeGroups) : m_db(db), m_whole(wholeGroups) {}
    void add(const Statement &st, const ShareColumns &at) {
        const QString group = st.value(at.group).toString();
        if (group != m_current.group || m_current.lines.isEmpty()) {
            endGroup();
            m_current.group = group;
            m_current.paid = st.money(at.paid);
        }
        m_current.lines.append({st.value(at.line).toLongLong(), st.money(at.amount)});
    }
    qint64 total() {
        endGroup();
        readPending();
        return m_total;
    }

private:
    struct Group {
        QString group;
        Money paid;
        QVector<received::Line> lines; // the walk's lines of the group
    };
    void endGroup() {
        if (m_current.lines.isEmpty())
            return;
        if (m_whole) {
            std::sort(m_current.lines.begin(), m_current.lines.end(),
                      [](const auto &a, const auto &b) { return a.id < b.id; });
            QVector<Money> amounts;
            for (const received::Line &l : m_current.lines)
                amounts << l.amount;
            for (Money m : received::split(m_current.paid, amounts))
                m_total += m.fen();
        } else {
            m_pending.append(std::move(m_current));
            if (m_pending.size() >= 200)
                readPending();
        }
        m_current = {};
    }
    void readPending() {
        if (m_pending.isEmpty())
            return;
        QStringList groups;
        for (const Group &g : m_pending)
            groups << g.group;
        const QHash<QString, QVector<received::Line>> read = received::groupLines(m_db, groups);
        for (const Group &g : m_pending) {
            const QHash<qint64, Money> shares = received::shares(g.paid, read.value(g.group));
            for (const received::Line &l : g.lines)
                m_total += shares.value(l.id).fen();
        }
        m_pending.clear();
    }

    Database &m_db;
    bool m_whole;
    Group m_current;
    QVector<Group> m_pending;
    qint64 m_total = 0;
};

} // namespace

int count(Database &db, const ReportQuery &q) {
    return static_cast<int>(
        db.scalar(QStringLiteral("select count(*) from (") + q.select + QStringLiteral(") q"), q.params).toLongLong());
}

namespace {

// Paging by key. A page is read as a few plain statements ("segments"), one after another, each
// "select * from (<select>) pg where ... order by ... limit n": the rows tied with the last row
// on its leading keys first, then those past it. No statement leaves the place of NULLs to the
// engine (the two put them at opposite ends): a nullable key whose earlier keys are fixed
// splits into the rows where it is NULL and those where it is not, so that its index still gives
// the order; after a key that varies it is ordered by whether it is NULL first. Each segment is a
// range in the keys' order, so the engine starts reading where the page starts.
struct Segment {
    QStringList where;
    QStringList order;
    Params params;
};

QString keyColumn(const ReportQuery::Key &k) {
    return QStringLiteral("pg.") + k.column;
}

QString keyTerm(const ReportQuery::Key &k) {
    return keyColumn(k) + (k.descending ? QStringLiteral(" desc") : QString());
}

// NULL least, on both engines: the rows ordered by whether the key is NULL before the key itself.
QString nullsFirstTerm(const ReportQuery::Key &k) {
    return QStringLiteral("case when %1 is null then 0 else 1 end%2")
        .arg(keyColumn(k), k.descending ? QStringLiteral(" desc") : QString());
}

// The rows of s in the whole order of keys from i on. nonNull: key i is known not to be NULL.
void wholeOrder(const QVector<ReportQuery::Key> &keys, int i, Segment s, bool nonNull, QVector<Segment> &out) {
    for (; i < keys.size(); ++i, nonNull = false) {
        const ReportQuery::Key &k = keys[i];
        if (!k.nullable || nonNull) {
            s.order << keyTerm(k);
            continue;
        }
        if (!s.order.isEmpty()) {
            // An earlier key varies within the segment: splitting here would take this key's NULLs
            // out of that key's order. Ordered by whether it is NULL first instead.
            s.order << nullsFirstTerm(k) << keyTerm(k);
            continue;
        }
        Segment nulls = s, values = std::move(s);
        nulls.where << keyColumn(k) + QStringLiteral(" is null");
        values.where << keyColumn(k) + QStringLiteral(" is not null");
        values.order << keyTerm(k);
        // NULLs are the least value: first ascending, last descending.
        if (k.descending) {
            wholeOrder(keys, i + 1, std::move(values), false, out);
            wholeOrder(keys, i + 1, std::move(nulls), false, out);
        } else {
            wholeOrder(keys, i + 1, std::move(nulls), false, out);
            wholeOrder(keys, i + 1, std::move(values), false, out);
        }
        return;
    }
    out << std::move(s);
}

// The rows of s after the row whose keys are last, comparing keys from i on (the earlier ones are
// equal throughout s).
void rowsAfter(const QVector<ReportQuery::Key> &keys, const After &last, int i, const Segment &s,
               QVector<Segment> &out) {
    if (i == keys.size())
        return;
    const ReportQuery::Key &k = keys[i];
    const QString column = keyColumn(k);
    const QString name = QStringLiteral(":pg_k%1").arg(i);
    const bool isNull = last[i].isNull();
    Segment tie = s;
    tie.where << (isNull ? column + QStringLiteral(" is null") : column + QLatin1Char('=') + name);
    if (!isNull)
        tie.params.emplace_back(name, last[i]);
    rowsAfter(keys, last, i + 1, tie, out);
    if (isNull) {
        if (!k.descending) { // every value follows the NULLs
            Segment past = s;
            past.where << column + QStringLiteral(" is not null");
            wholeOrder(keys, i, std::move(past), true, out);
        }
        return;
    }
    Segment past = s;
    past.where << column + (k.descending ? QLatin1Char('<') : QLatin1Char('>')) + name;
    past.params.emplace_back(name, last[i]);
    wholeOrder(keys, i, std::move(past), true, out);
    if (k.nullable && k.descending) {
        Segment nulls = s;
        nulls.where << column + QStringLiteral(" is null");
        wholeOrder(keys, i + 1, std::move(nulls), false, out);
    }
}

QString segmentSql(const ReportQuery &q, const Segment &s) {
    QString sql = QStringLiteral("select * from (") + q.select + QStringLiteral(") pg");
    if (!s.where.isEmpty())
        sql += QStringLiteral(" where ") + s.where.join(QStringLiteral(" and "));
    if (!s.order.isEmpty())
        sql += QStringLiteral(" order by ") + s.order.join(QLatin1Char(','));
    return sql;
}

void requireKeys(const ReportQuery &q) {
    if (q.keys.isEmpty() || q.keys.back().nullable)
        throw DbError(QStringLiteral("分页读取的查询没有唯一的排序键"));
}

} // namespace

After keyOf(const ReportQuery &q, const RowSet &rows, int row) {
    After out;
    if (row < 0 || row >= rows.size())
        return out;
    for (const ReportQuery::Key &k : q.keys) {
        const int c = rows.column(k.column);
        if (c < 0)
            throw DbError(QStringLiteral("排序键 %1 不在查询结果中").arg(k.column));
        out << rows.rows[row][c];
    }
    return out;
}

RowSet page(Database &db, const ReportQuery &q, const After &after, int limit) {
    requireKeys(q);
    if (!after.isEmpty() && after.size() != q.keys.size())
        throw DbError(QStringLiteral("分页位置与排序键不符"));
    QVector<Segment> segments;
    if (after.isEmpty())
        wholeOrder(q.keys, 0, Segment{}, false, segments);
    else
        rowsAfter(q.keys, after, 0, Segment{}, segments);
    RowSet rs;
    bool first = true;
    for (const Segment &s : segments) {
        if (!first && rs.size() >= limit)
            break;
        Params params = q.params;
        params.insert(params.end(), s.params.begin(), s.params.end());
        params.emplace_back(QStringLiteral(":pg_limit"), limit - rs.size());
        RowSet part = db.query(segmentSql(q, s) + QStringLiteral(" limit :pg_limit"), params);
        if (first)
            rs.columns = std::move(part.columns);
        rs.rows += std::move(part.rows);
        first = false;
    }
    if (q.shares)
        addShares(db, q, rs, after.isEmpty(), rs.size() < limit);
    completeRows(q, rs);
    return rs;
}

QString ordered(const ReportQuery &q) {
    if (q.keys.isEmpty())
        return q.select + q.orderBy;
    // One statement in the same order as the pages: a nullable key is ordered by whether it is
    // NULL first.
    QStringList order;
    for (const ReportQuery::Key &k : q.keys) {
        if (k.nullable)
            order << nullsFirstTerm(k);
        order << keyTerm(k);
    }
    return segmentSql(q, Segment{{}, order, {}});
}

RowSet all(Database &db, const ReportQuery &q) {
    RowSet rs = db.query(ordered(q), q.params);
    if (q.shares)
        addShares(db, q, rs, true, true);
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

    // One walk: count, stored columns and computed amounts together. Shares are split group by
    // group, so that walk follows the statement's order; the others need none.
    int shareAt = -1;
    for (int i = 0; q.shares && i < computed.size(); ++i)
        if (computed[i].compare(q.shares->field, Qt::CaseInsensitive) == 0)
            shareAt = i;
    RowStream rows(db, shareAt >= 0 ? ordered(q) : q.select, q.params);
    std::optional<ShareColumns> shareColumns;
    ShareSum shareSum(db, q.shares && q.shares->wholeGroups);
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
        if (q.shares)            // cut anywhere: every group is read whole
            addShares(db, q, batch, false, false);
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
            for (int i = 0; i < computed.size(); ++i) {
                readers << (q.lineAmount && i != shareAt ? q.lineAmount(computed[i], columns)
                                                         : ReportQuery::LineAmount());
                byRows = byRows || (!readers.back() && i != shareAt);
            }
            if (shareAt >= 0)
                shareColumns.emplace(columns);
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
                if (i != shareAt)
                    sums[stored.size() + i] += readers[i](st);
            if (shareAt >= 0)
                shareSum.add(st, *shareColumns);
        }
    }
    flush();
    if (shareAt >= 0 && !byRows)
        sums[stored.size() + shareAt] = shareSum.total();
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
    : m_db(db), m_st(db, ordered(q), q.params, 1024), m_q(q), m_batch(batch > 0 ? batch : 256) {}

bool Cursor::next(RowSet &rows) {
    rows.rows.clear();
    if (m_carry) {
        rows.rows << std::move(*m_carry);
        m_carry.reset();
    }
    while (m_st.next()) {
        if (m_columns.isEmpty()) {
            m_columns = m_st.columns();
            if (m_q.shares)
                m_groupAt = ShareColumns(m_columns).group;
        }
        QVector<QVariant> row = rowOf(m_st.row(), static_cast<int>(m_columns.size()), m_q);
        // A full batch ends where a group ends, so that its shares are split from its own rows.
        if (rows.rows.size() >= m_batch &&
            (m_groupAt < 0 || row[m_groupAt].toString() != rows.rows.back()[m_groupAt].toString())) {
            m_carry = std::move(row);
            break;
        }
        rows.rows << std::move(row);
    }
    if (rows.rows.isEmpty())
        return false;
    rows.columns = m_columns;
    if (m_q.shares)
        addShares(m_db, m_q, rows, true, true);
    completeRows(m_q, rows);
    return true;
}

} // namespace reportquery
