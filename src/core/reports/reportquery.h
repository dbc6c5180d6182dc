#pragma once

#include "app/database.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace reportquery {
// What a grid shows under a long result before its first page: how many rows there are and the
// sums of the named columns.
struct Summary {
    int rows = 0;
    QHash<QString, QVariant> totals; // qint64 per named field
};
} // namespace reportquery

// A report's statement kept as its text and values, so that a long result can be read a page at a
// time, counted, totalled and streamed to a file, without ever holding every row. Its keys give
// every row one place: a page is the rows after the last row read, so pages neither skip nor
// repeat rows and a page deep in the result costs what the first one does.
struct ReportQuery {
    QString select;  // the statement without its order
    QString orderBy; // " order by ...": the order of a query without keys (read whole only)
    Params params = {};
    // Columns computed from the selected ones once rows are read (state words, amounts rounded to
    // the fen), appended in this order by complete(), which gets rows with the selected columns.
    QStringList computed = {};
    std::function<void(RowSet &rows)> complete = {};
    // For the computed money columns a grid totals: the column's amount for the statement's
    // current row, read straight from the statement. Totals walk every line of the result, and
    // building whole rows through complete() for that costs more than the walk itself. Given a
    // computed field and the selected columns' names, returns its reader, or none for a field it
    // does not read (totals then fall back to complete()). The amount must be the one complete()
    // shows, by the same rule.
    using LineAmount = std::function<qint64(const Statement &st)>;
    std::function<LineAmount(const QString &field, const QStringList &columns)> lineAmount = {};
    // A computed money column holding each line's received amount: its share of its group's
    // payable, split by frontdesk/received. The statement selects, for every line, its group
    // (KHConsumeSN, the settling bill), the line (LineID), its amount (RealPay) and the group's
    // payable (GroupPaid), and its order keeps each group's lines together. The split needs every
    // line of a group: with wholeGroups (no condition on the lines themselves) a group's rows are
    // all of its lines; otherwise the other lines are read by group, a batch of groups at a time.
    // The column is added before complete() runs.
    struct Shares {
        QString field;
        bool wholeGroups = false;
    };
    std::optional<Shares> shares = {};
    // Where the count and the sums come from kept totals (reports/daysummary) rather than a walk
    // of the statement: given the fields asked for, the same count and sums the walk would give,
    // or none when it cannot give them all (the walk is taken then).
    std::function<std::optional<reportquery::Summary>(Database &db, const QStringList &fields)> summary = {};
    // The order, as columns of the result named as it names them; with keys every read (pages,
    // the whole result, the cursor) takes this order and orderBy is not used. The last key must
    // make the order unique and never be NULL (a primary key). A nullable key's NULLs come first
    // when ascending and last when descending, on both engines alike.
    struct Key {
        QString column;
        bool descending = false;
        bool nullable = false;
    };
    QVector<Key> keys = {};
};

namespace reportquery {

// How many rows the statement selects.
int count(Database &db, const ReportQuery &q);

// The key values of a row read, in the order of the query's keys: where the next page starts.
// Empty is the start of the result.
using After = QVector<QVariant>;
After keyOf(const ReportQuery &q, const RowSet &rows, int row);
// Up to limit rows after the row whose key is after, in the keys' order, computed columns added.
// Needs keys. Each step reads only the rows it returns, however deep in the result it starts.
RowSet page(Database &db, const ReportQuery &q, const After &after, int limit);
// Every row at once (small results and tests).
RowSet all(Database &db, const ReportQuery &q);
// The statement in its order: with keys, the select wrapped and ordered by them (NULLs placed as
// the keys say), else the select and orderBy.
QString ordered(const ReportQuery &q);

// How many rows there are and the sums of the named columns: from the query's kept totals when it
// has them, else got in one walk of the statement (unordered: a sum needs no order).
Summary summarize(Database &db, const ReportQuery &q, const QStringList &fields);

// Sums of the named columns over every row, by name. Selected columns are summed by the
// statement's own aggregate (as integers: fen, counts); computed ones line by line as shown, so a
// total is always the sum of its lines. A sum over no rows is 0.
QHash<QString, QVariant> totals(Database &db, const ReportQuery &q, const QStringList &fields);

// Steps a statement's rows without the program ever holding them all. The embedded engine steps
// the statement itself; the server's client library would bring a statement's whole result at
// once, so there the rows come through a server-side cursor, a batch at a time.
class RowStream {
public:
    RowStream(Database &db, const QString &sql, const Params &params, int batch = 1024);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    bool next();                  // to the next row; false when none are left
    const Statement &row() const; // the current row
    QStringList columns() const;  // the result's column names, once a row was read

private:
    Database &m_db;
    QString m_cursor;                // the server cursor's name; empty on the embedded engine
    std::unique_ptr<Statement> m_st; // the statement, or the fetch of the next batch
    int m_batch;
    int m_inBatch = 0;
    bool m_done = false;
};

// Steps the statement forward, handing out its rows a batch at a time with the computed columns
// added; only one batch is held. With shares, a batch ends where a group ends.
class Cursor {
public:
    Cursor(Database &db, const ReportQuery &q, int batch = 256);
    // The next rows (columns always set); false when none are left.
    bool next(RowSet &rows);

private:
    Database &m_db;
    RowStream m_st;
    const ReportQuery &m_q;
    QStringList m_columns;
    int m_batch;
    int m_groupAt = -1;                       // the group's column, with shares
    std::optional<QVector<QVariant>> m_carry; // the first row of the next batch
};

} // namespace reportquery
