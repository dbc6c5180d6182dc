#include "app/dbcopy.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/datamodule.h"
#include "app/errorlog.h"
#include "reports/daysummary.h"
#include "schema/schema.h"

#include <QFileInfo>

namespace dbcopy {
namespace {

bool isVersionTable(const QString &t) {
    return t.compare(QLatin1String("schema_version"), Qt::CaseInsensitive) == 0;
}

// Counts and money sums of one table, as both sides must agree on them.
QVector<qint64> fingerprint(Database &db, const QString &table, const QStringList &money) {
    QStringList parts{QStringLiteral("count(*)")};
    for (const QString &c : money)
        parts << QStringLiteral("coalesce(sum(%1),0)").arg(c);
    const RowSet r = db.query(QStringLiteral("select %1 from %2").arg(parts.join(QLatin1Char(',')), table));
    QVector<qint64> out;
    for (const QVariant &v : r.rows.value(0))
        out << v.toLongLong();
    return out;
}

} // namespace

QStringList copyAll(Database &from, Database &to,
                    const std::function<void(const QString &table, int done, int total)> &progress,
                    const QDate &today) {
    if (schema::version(from) != schema::kCurrentVersion)
        throw DbError(QStringLiteral("源数据库的版本(%1)不是本程序的版本(%2)，请先用本程序打开一次。")
                          .arg(schema::version(from))
                          .arg(schema::kCurrentVersion));
    if (schema::version(to) != 0)
        throw DbError(QStringLiteral("目标数据库不是空的，复制已取消。"));
    const auto moneyColumns = schema::moneyColumns();
    Transaction tx(to);
    to.lockSchema();
    if (schema::version(to) != 0)
        throw DbError(QStringLiteral("目标数据库不是空的，复制已取消。"));
    schema::migrate(to); // joins this transaction: every table, the version and the seed rows
    QStringList tables = to.tables();
    tables.removeIf(isVersionTable);
    // The reports' day summaries start empty and fill as they are asked for; their triggers would
    // only slow every copied row down, so they come back once the rows are in.
    tables.removeIf(schema::isSummaryTable);
    schema::dropSummaryTriggers(to);
    // Only the tables and columns of our own schema are named in the statements below; the source
    // supplies rows, bound as values.
    const QStringList sourceTables = from.tables();
    QStringList report;
    int done = 0;
    for (const QString &table : tables) {
        if (progress)
            progress(table, done, static_cast<int>(tables.size()));
        to.exec(QStringLiteral("delete from %1").arg(table)); // the seed rows come from the source
        if (!sourceTables.contains(table, Qt::CaseInsensitive)) {
            report << QStringLiteral("%1: 0 行").arg(table);
            ++done;
            continue;
        }
        const QStringList sourceColumns = from.columns(table);
        QStringList columns;
        for (const QString &c : to.columns(table))
            if (sourceColumns.contains(c, Qt::CaseInsensitive) ||
                c.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0)
                columns << c;
        QStringList names;
        for (int i = 0; i < columns.size(); ++i)
            names << QStringLiteral(":c%1").arg(i);
        Statement read = from.prepare(QStringLiteral("select %1 from %2").arg(columns.join(QLatin1Char(',')), table));
        Statement write = to.prepare(QStringLiteral("insert into %1(%2) values(%3)")
                                         .arg(table, columns.join(QLatin1Char(',')), names.join(QLatin1Char(','))));
        while (read.next()) {
            for (int i = 0; i < columns.size(); ++i)
                write.bind(names[i], read.value(i));
            write.exec();
            write.reset();
        }
        to.resetKeys(table);
        QStringList money;
        for (const auto &[t, cols] : moneyColumns.asKeyValueRange())
            if (t.compare(table, Qt::CaseInsensitive) == 0)
                money = cols;
        const QVector<qint64> want = fingerprint(from, table, money);
        const QVector<qint64> got = fingerprint(to, table, money);
        if (want != got)
            throw DbError(
                QStringLiteral("复制校验失败: 表 %1 的行数或金额合计与源数据库不同，复制已取消。").arg(table));
        report << QStringLiteral("%1: %2 行").arg(table).arg(got.value(0));
        ++done;
    }
    schema::createSummaryTriggers(to);
    tx.commit();
    if (today.isValid()) {
        // Every past day summed once on the server, so that no report there waits for history.
        const QString days = QStringLiteral("每日营业汇总");
        try {
            daysummary::refresh(to, daysummary::firstDay(to), today.addDays(-1), [&](int d, int total) {
                if (progress)
                    progress(days, d, total);
                return true;
            });
        } catch (const DbError &e) {
            // The rows are there; the program sums the days left as it runs.
            errorlog::write(QStringLiteral("复制后汇总每日营业数据"), e);
            report << QStringLiteral("%1: 未完成 (%2)，程序运行时会补齐").arg(days, e.text());
        }
    }
    if (progress)
        progress(QString(), done, done);
    return report;
}

QStringList copyFileToServer(const AppContext &ctx,
                             const std::function<void(const QString &table, int done, int total)> &progress) {
    const auto server = datamodule::serverSettings(ctx.appDir);
    if (!server)
        throw DbError(
            QStringLiteral("config.ini 的 [Database] 中没有 Engine=postgresql，不知道要复制到哪个数据库服务器。"));
    const QString path = ctx.databasePath();
    if (!QFileInfo::exists(path))
        throw DbError(QStringLiteral("没有找到数据库文件 ") + path);
    const QString password = datamodule::databasePassword(ctx.appDir);
    auto from = Database::open(path, password);
    schema::migrate(*from);
    auto to = Database::connect(*server, password);
    return copyAll(*from, *to, progress, ctx.clock->now().date());
}

} // namespace dbcopy
