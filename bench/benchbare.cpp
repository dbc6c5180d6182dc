/*
 * Gives the benchmarks a floor to set beside the program's timings. Bare::on picks a SQLite or
 * PostgreSQL runner from the Database's engine and borrows the native handle of that same
 * connection. Each run prepares, binds, steps through and frees one statement, touching every cell
 * of every row, and returns only the first column of the first row as text. Named :parameters are
 * bound by name on SQLite and rewritten to numbered $n positions on PostgreSQL. The timing helpers
 * reduce the collected milliseconds to a median and p99 and print one row comparing program and
 * floor.
 */
#include "benchbare.h"
#include "benchsupport.h"

#include "app/database.h"
#include "app/dbbackend.h"

#include <QRegularExpression>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>

namespace bench {
namespace {

class BareSqlite : public Bare {
public:
    // Borrows the handle of the program's own connection; nothing in this class opens or closes
    // it.
    explicit BareSqlite(Database &db) : m_db(static_cast<sqlite3 *>(db.backend().nativeHandle())) {}
    QVariant run(const QString &sql, const BareParams &params) override {
        const QByteArray utf8 = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        // A failed prepare leaves st null, so throwing at this point has no statement to finalize.
        if (sqlite3_prepare_v2(m_db, utf8.constData(), static_cast<int>(utf8.size()), &st, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        // Holds the UTF-8 bytes of each bound string until the statement is finalized, because
        // SQLITE_STATIC tells SQLite to use them in place rather than copy them.
        std::vector<QByteArray> keep;
        for (const auto &[name, value] : params) {
            // Names are looked up with their colon, e.g. ":bill"; a name the statement does not
            // contain gets index 0 and is skipped, so extra pairs in params are ignored.
            const int i = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
            if (i == 0)
                continue;
            // Only QString values are bound as text; every other value, an invalid QVariant
            // included, goes through toLongLong and is bound as a 64-bit integer.
            if (value.typeId() == QMetaType::QString) {
                keep.push_back(value.toString().toUtf8());
                sqlite3_bind_text(st, i, keep.back().constData(), static_cast<int>(keep.back().size()), SQLITE_STATIC);
            } else {
                sqlite3_bind_int64(st, i, value.toLongLong());
            }
        }
        QVariant first;
        int rc;
        bool firstRow = true;
        // Every cell of every row is fetched as text, but only row 0, column 0 is kept; if that
        // cell is NULL, first stays an invalid QVariant.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                const unsigned char *t = sqlite3_column_text(st, c);
                if (firstRow && c == 0 && t)
                    first = QString::fromUtf8(reinterpret_cast<const char *>(t));
            }
            firstRow = false;
        }
        sqlite3_finalize(st);
        // Any ending other than SQLITE_DONE, such as an error raised during a step, is thrown
        // after the statement is already freed.
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return first;
    }

private:
    sqlite3 *m_db;
};

class BarePg : public Bare {
public:
    explicit BarePg(Database &db) : m_conn(static_cast<PGconn *>(db.backend().nativeHandle())) {}
    QVariant run(const QString &sql, const BareParams &params) override {
        // :name to $n, in the order of first appearance.
        QString text = sql;
        std::vector<QByteArray> values;
        static const QRegularExpression name(QStringLiteral(":[A-Za-z_][A-Za-z0-9_]*"));
        QStringList names;
        QString out;
        qsizetype last = 0;
        auto it = name.globalMatch(sql);
        while (it.hasNext()) {
            const auto m = it.next();
            out += sql.mid(last, m.capturedStart() - last);
            // A repeated name reuses its first number and is sent once, e.g. ":m,:b,:m" becomes
            // "$1,$2,$1" with two values.
            qsizetype idx = names.indexOf(m.captured());
            if (idx < 0) {
                names << m.captured();
                idx = names.size() - 1;
                // The value is found by exact name; if several pairs share the name the last one
                // wins, and a name with no pair sends the empty text of an invalid QVariant.
                QVariant v;
                for (const auto &[n, val] : params)
                    if (n == m.captured())
                        v = val;
                // Every value travels as text with no type array given, so PostgreSQL infers each
                // parameter's type; integers arrive as their decimal text.
                values.push_back(v.toString().toUtf8());
            }
            out += QStringLiteral("$%1").arg(idx + 1);
            last = m.capturedEnd();
        }
        out += sql.mid(last);
        std::vector<const char *> ptrs;
        for (const auto &v : values)
            ptrs.push_back(v.constData());
        // The final 0 asks for results in text format, matching the text the SQLite runner reads.
        PGresult *r = PQexecParams(m_conn, out.toUtf8().constData(), static_cast<int>(ptrs.size()), nullptr,
                                   ptrs.data(), nullptr, nullptr, 0);
        const auto status = PQresultStatus(r);
        // Selects end in TUPLES_OK and begin, commit and updates in COMMAND_OK; any other status
        // frees the result before throwing its message.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            const QString msg = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            throw DbError(msg);
        }
        QVariant first;
        const int rows = PQntuples(r), cols = PQnfields(r);
        // Reads every cell, as the SQLite runner does, so both floors pay for fetching the whole
        // result.
        for (int i = 0; i < rows; ++i)
            for (int c = 0; c < cols; ++c) {
                const char *v = PQgetvalue(r, i, c);
                if (i == 0 && c == 0)
                    first = QString::fromUtf8(v);
            }
        PQclear(r);
        return first;
    }

private:
    PGconn *m_conn;
};

} // namespace

std::unique_ptr<Bare> Bare::on(Database &db) {
    // Embedded is the SQLite engine; every other engine gets the PostgreSQL runner.
    if (db.engine() == Database::Engine::Embedded)
        return std::make_unique<BareSqlite>(db);
    return std::make_unique<BarePg>(db);
}

// Keeps only the median and p99 of the shared Timing figures.
Stats stats(std::vector<double> ms) {
    const Timing t = timing(std::move(ms));
    return {t.medianMs, t.p99Ms};
}

double timed(const std::function<void()> &fn) {
    return elapsedMs(fn);
}

// Ratios are program over floor; a zero floor median or p99, as in the all-zero floor the checkout
// bench passes for its card checks, prints 0.00 instead of dividing.
void report(const char *what, const std::vector<double> &program, const std::vector<double> &floor) {
    const Stats p = stats(program), f = stats(floor);
    std::printf("%-34s %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f\n", what, p.median, p.p99, f.median, f.p99,
                f.median > 0 ? p.median / f.median : 0.0, f.p99 > 0 ? p.p99 / f.p99 : 0.0);
}

} // namespace bench
