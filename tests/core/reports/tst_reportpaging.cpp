// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"

#include "app/database.h"
#include "common/gridmodel.h"
#include "reports/reportquery.h"

#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(QVector<ReportQuery::Key>)

namespace {

using Key = ReportQuery::Key;

// 41 rows whose A repeats (0..3, NULL every 7th) and whose B repeats (x, y, NULL), written in an
// order that is not the ID order.
constexpr int kRows = 41;

struct Row {
    qint64 id;
    QVariant a, b;
};

QVector<Row> fixture() {
    QVector<Row> out;
    for (int i = 0; i < kRows; ++i) {
        const qint64 id = (i * 17) % kRows + 1;
        const QVariant a = id % 7 == 0 ? QVariant() : QVariant(qint64(id % 4));
        const QVariant b = id % 3 == 0 ? QVariant() : QVariant(id % 3 == 1 ? QStringLiteral("x") : QStringLiteral("y"));
        out.append({id, a, b});
    }
    return out;
}

void seed(Database &db) {
    db.exec(QStringLiteral("create table PagedRows (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER, B TEXT)"));
    for (const Row &r : fixture())
        db.exec(QStringLiteral("insert into PagedRows(ID,A,B) values(:id,:a,:b)"),
                {{QStringLiteral(":id"), r.id}, {QStringLiteral(":a"), r.a}, {QStringLiteral(":b"), r.b}});
}

ReportQuery query(const QVector<Key> &keys) {
    ReportQuery q{QStringLiteral("select ID,A,B from PagedRows where ID>:low"), {}, {{QStringLiteral(":low"), 0}}};
    q.keys = keys;
    return q;
}

// NULL is the least value on either side.
int compare(const QVariant &x, const QVariant &y) {
    if (x.isNull() || y.isNull())
        return int(!x.isNull()) - int(!y.isNull());
    if (x.typeId() == QMetaType::QString)
        return x.toString().compare(y.toString());
    return x.toLongLong() < y.toLongLong() ? -1 : x.toLongLong() > y.toLongLong() ? 1 : 0;
}

// The IDs in the order the keys give, worked out here rather than by an engine.
QList<qint64> expectedIds(const QVector<Key> &keys) {
    QVector<Row> rows = fixture();
    const auto field = [](const Row &r, const QString &name) {
        return name == QStringLiteral("A") ? r.a : name == QStringLiteral("B") ? r.b : QVariant(r.id);
    };
    std::sort(rows.begin(), rows.end(), [&](const Row &x, const Row &y) {
        for (const Key &k : keys) {
            const int c = compare(field(x, k.column), field(y, k.column));
            if (c != 0)
                return k.descending ? c > 0 : c < 0;
        }
        return false;
    });
    QList<qint64> out;
    for (const Row &r : rows)
        out << r.id;
    return out;
}

QList<qint64> idsOf(const RowSet &rs) {
    QList<qint64> out;
    for (int r = 0; r < rs.size(); ++r)
        out << rs.value(r, QStringLiteral("ID")).toLongLong();
    return out;
}

} // namespace

class TestReportPaging : public QObject {
    Q_OBJECT
private slots:
    void pagesByKeyNeitherSkipNorRepeat_data() {
        QTest::addColumn<QVector<Key>>("keys");
        const Key id{QStringLiteral("ID")}, idDown{QStringLiteral("ID"), true};
        const Key a{QStringLiteral("A"), false, true}, aDown{QStringLiteral("A"), true, true};
        const Key b{QStringLiteral("B"), false, true}, bDown{QStringLiteral("B"), true, true};
        QTest::newRow("ties and NULLs ascending") << QVector<Key>{a, id};
        QTest::newRow("ties and NULLs descending") << QVector<Key>{aDown, idDown};
        QTest::newRow("two nullable keys, mixed directions") << QVector<Key>{a, bDown, id};
        QTest::newRow("descending then ascending") << QVector<Key>{bDown, a, idDown};
        QTest::newRow("the unique key alone") << QVector<Key>{idDown};
    }
    // Whatever the page size, pages read by the key of the last row are the whole result once, in
    // the keys' order (NULLs least), which is also the order of the whole read and of the cursor
    // that export and print step through.
    void pagesByKeyNeitherSkipNorRepeat() {
        QFETCH(QVector<Key>, keys);
        TestApp app;
        seed(app.db());
        const ReportQuery q = query(keys);
        const QList<qint64> expected = expectedIds(keys);
        QCOMPARE(idsOf(reportquery::all(app.db(), q)), expected);

        RowSet batch;
        QList<qint64> streamed;
        reportquery::Cursor cursor(app.db(), q, 4);
        while (cursor.next(batch))
            streamed += idsOf(batch);
        QCOMPARE(streamed, expected);

        for (int size : {1, 2, 3, 7, kRows, kRows + 1}) {
            QList<qint64> paged;
            reportquery::After after;
            for (int pages = 0; pages <= kRows + 1; ++pages) {
                const RowSet page = reportquery::page(app.db(), q, after, size);
                QCOMPARE(page.columns.size(), 3);
                paged += idsOf(page);
                if (page.size() < size)
                    break;
                after = reportquery::keyOf(q, page, page.size() - 1);
            }
            QCOMPARE(paged, expected);
        }
    }

    // A query the keys cannot page (none, or a last key that may be NULL) is refused as an error,
    // never read in an order that could skip rows.
    void pagingNeedsAUniqueKey() {
        TestApp app;
        seed(app.db());
        QVERIFY_THROWS_EXCEPTION(DbError, reportquery::page(app.db(), query({}), {}, 5));
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 reportquery::page(app.db(), query({{QStringLiteral("A"), false, true}}), {}, 5));
    }

    // A grid scrolled to the end holds exactly the query's rows, and stops asking for more; rows
    // written while it is open after its last row are read too, none twice.
    void gridScrolledToTheEndHoldsTheQuery() {
        TestApp app;
        seed(app.db());
        const QVector<Key> keys{{QStringLiteral("A"), false, true}, {QStringLiteral("ID")}};
        GridModel model;
        model.setColumns({{QStringLiteral("甲"), QStringLiteral("A")},
                          {QStringLiteral("编号"), QStringLiteral("ID"), GridColumn::Integer, true}});
        model.setFooter(true);
        model.setQuery(app.db(), query(keys), 6);
        QCOMPARE(model.dataRowCount(), 6);
        QCOMPARE(model.totalRowCount(), kRows);
        QCOMPARE(model.footerText(1), QString::number(kRows * (kRows + 1) / 2)); // over every row
        int asked = 0;
        while (model.canFetchMore({}) && ++asked < 100)
            model.fetchMore({});
        QCOMPARE(asked, (kRows - 6) / 6 + 1); // up to the first page short of 6 rows (41 = 6 x 6 + 5)
        QList<qint64> shown;
        for (int r = 0; r < model.dataRowCount(); ++r)
            shown << model.field(r, QStringLiteral("ID")).toLongLong();
        QCOMPARE(shown, expectedIds(keys));

        // Reopened, a row added after the first page was read (its A the greatest) still shows.
        model.setQuery(app.db(), query(keys), 6);
        app.db().exec(QStringLiteral("insert into PagedRows(ID,A,B) values(1000,9,'z')"));
        model.fetchAll();
        QCOMPARE(model.dataRowCount(), kRows + 1);
        QCOMPARE(model.field(kRows, QStringLiteral("ID")).toLongLong(), 1000);
    }
};

QTEST_GUILESS_MAIN(TestReportPaging)
#include "tst_reportpaging.moc"
