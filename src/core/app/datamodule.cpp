/*
 * Opens and closes the program's database and runs the work tied to it. open asks serverSettings
 * whether config.ini names a server, else opens the embedded file under an instance lock; either
 * way it migrates the schema, sums past days when that migration crossed kSumsRebuiltAt, then runs
 * startUp. startUp loads the settings, expires cards, ensures the no-card member and logs in to
 * SMS. close undoes the SMS login, checkpoints and releases the lock. open and connectDatabase
 * both get the password from databasePassword, which draws on the variable that
 * takePasswordFromEnvironment keeps in a function-local static.
 */
#include "app/datamodule.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/errorlog.h"
#include "app/instancelock.h"
#include "app/util.h"
#include "printing/inifile.h"
#include "reports/daysummary.h"
#include "schema/schema.h"
#include "sms/smsaccount.h"

#include <QDir>
#include <QFileInfo>

namespace datamodule {

namespace {
const char *const kPasswordVariable = "TARVEL_DB_PASSWORD";

QString &passwordFromEnvironment() {
    static QString taken;
    return taken;
}
} // namespace

void takePasswordFromEnvironment() {
    const QString env = qEnvironmentVariable(kPasswordVariable);
    if (env.isEmpty())
        return;
    passwordFromEnvironment() = env;
    // Programs the application starts (help browser, spreadsheet) must not inherit it.
    qunsetenv(kPasswordVariable);
}

QString databasePassword(const QString &appDir) {
    // A variable still set in the environment is preferred over the copy kept earlier.
    const QString env = qEnvironmentVariable(kPasswordVariable);
    if (!env.isEmpty())
        return env;
    if (!passwordFromEnvironment().isEmpty())
        return passwordFromEnvironment();
    IniFile ini;
    // config.ini is read again on each call; a missing file or empty value falls to the built-in
    // default.
    if (ini.load(QDir(appDir).filePath(QStringLiteral("config.ini")))) {
        const QString v = ini.value(QStringLiteral("Database"), QStringLiteral("Password"));
        if (!v.isEmpty())
            return v;
    }
    return QStringLiteral("Pelmorquixal");
}

std::optional<Database::Server> serverSettings(const QString &appDir) {
    IniFile ini;
    if (!ini.load(QDir(appDir).filePath(QStringLiteral("config.ini"))))
        return std::nullopt;
    const QString section = QStringLiteral("Database");
    const QString engine = ini.value(section, QStringLiteral("Engine")).trimmed();
    // Case-insensitive, so "PostgreSQL" counts; a blank or other Engine means the embedded file.
    if (engine.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) != 0 &&
        engine.compare(QLatin1String("postgres"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    Database::Server s;
    s.host = ini.value(section, QStringLiteral("Host"));
    s.port = ini.value(section, QStringLiteral("Port"));
    s.name = ini.value(section, QStringLiteral("Name"));
    s.user = ini.value(section, QStringLiteral("User"));
    s.sslMode = ini.value(section, QStringLiteral("SSLMode"));
    s.service = ini.value(section, QStringLiteral("Service"));
    s.connection = ini.value(section, QStringLiteral("Connection"));
    s.schema = ini.value(section, QStringLiteral("Schema"));
    return s;
}

std::unique_ptr<Database> connectDatabase(const AppContext &ctx) {
    // No migration, lock or start-up steps here, unlike open.
    if (const auto server = serverSettings(ctx.appDir))
        return Database::connect(*server, databasePassword(ctx.appDir));
    return Database::open(ctx.databasePath(), databasePassword(ctx.appDir));
}

int expireCards(Database &db, const QDateTime &now) {
    Transaction tx(db);
    // Whole days of age above the type's validity F means an age of at least F + 1 days, so every
    // live card of the type created at or before now - (F + 1) days expires. One update per card
    // type with a validity, through the partial index of live cards.
    const RowSet types = db.query(QStringLiteral("select CardType,FeeTotal from RebateInfo where FeeTotal<>0"));
    Statement upd = db.prepare(QStringLiteral("update CardInfo set CardState=:CardState where CardType=:CardType "
                                              "and CardState not in (3,4) and CreateTime <= :limit"));
    int expired = 0;
    for (const auto &row : types.rows) {
        const qint64 feeTotal = row[1].toLongLong();
        // The query already leaves out a validity of 0; negative validities are skipped too.
        if (feeTotal < 0)
            continue;
        // Example: validity 30 and now 10 June 12:00 give a limit of 10 May 12:00 (31 days back),
        // so a card created then or earlier gets state 4.
        const QDateTime limit = now.addSecs(-(feeTotal + 1) * 86400);
        upd.bind(QStringLiteral(":CardState"), 4)
            .bind(QStringLiteral(":CardType"), row[0])
            .bind(QStringLiteral(":limit"), dbDateTime(limit));
        upd.exec();
        // Counts only rows this update changed; cards already in state 3 or 4 are excluded by the
        // statement, so they are never counted twice.
        expired += db.changes();
        // Reset before the next card type is bound to the same statement.
        upd.reset();
    }
    tx.commit();
    return expired;
}

void ensureNoCardMember(Database &db) {
    // All three columns must match; a row that differs in any of them does not count and another
    // row is inserted.
    const QVariant found = db.scalar(QStringLiteral(
        "select CustID from CustomerInfo where CustLX=2 and CustomerName='无卡会员' and CustomerID='888888'"));
    if (found.isValid())
        return;
    db.exec(QStringLiteral(
                "Insert Into CustomerInfo(CustomerName,CustomerID,CustLX) Values(:CustomerName,:CustomerID,:CustLX)"),
            {{QStringLiteral(":CustomerName"), QStringLiteral("无卡会员")},
             {QStringLiteral(":CustomerID"), QStringLiteral("888888")},
             {QStringLiteral(":CustLX"), 2}});
}

void openSms(AppContext &ctx) {
    Statement st = ctx.database().prepare(QStringLiteral("select ipaddr,smsport,smsuser,userpwd from smsset"));
    // No SMS row: the account fields are cleared and no gateway is opened.
    if (!st.next()) {
        ctx.sms.address.clear();
        ctx.sms.port.clear();
        ctx.sms.user.clear();
        ctx.sms.password.clear();
        return;
    }
    ctx.sms.address = st.value(0).toString();
    ctx.sms.port = st.value(1).toString();
    ctx.sms.user = st.value(2).toString();
    ctx.sms.password = ScrambleText(st.value(3).toString(), false);
    // The cursor is released before the gateway calls.
    st.reset();
    smsaccount::ensureGateway(ctx);
    // An unset network check counts as no network; the account stays read but not logged in.
    if (!ctx.networkPresent || !ctx.networkPresent())
        return;
    ctx.sms.handle = ctx.gateway->SkOpen(ctx.sms.address, ctx.sms.port.toInt());
    // Logged in only with a nonzero handle and a login result of 0.
    if (ctx.sms.handle != 0 && ctx.gateway->SkLogin(ctx.sms.handle, ctx.sms.user, ctx.sms.password) == 0) {
        ctx.sms.loggedIn = true;
        ctx.sms.lastKeepAlive = ctx.clock->now();
    }
}

namespace {
int openFile(AppContext &ctx);
void startUp(AppContext &ctx);

// A file just brought past the version that dropped the kept day sums: every past day is summed
// once now, with progress, so that no report waits for history. Cancelled or failed, the keeper
// sums the rest in the background.
void sumHistoryAfterUpgrade(AppContext &ctx, int from) {
    // Skipped for a returned version of 0 or one at or past kSumsRebuiltAt.
    if (from <= 0 || from >= schema::kSumsRebuiltAt)
        return;
    try {
        daysummary::sumHistory(ctx);
    } catch (const DbError &e) {
        // A failure here is logged and open goes on to startUp.
        errorlog::write(QStringLiteral("升级后汇总每日营业数据"), e);
    }
}
} // namespace

void open(AppContext &ctx) {
    // Set first so failures during open go to error.log instead of standard error.
    errorlog::setFolder(ctx.appDir);
    int from = 0;
    if (const auto server = serverSettings(ctx.appDir)) {
        try {
            ctx.db = Database::connect(*server, databasePassword(ctx.appDir));
            from = schema::migrate(*ctx.db);
            serverinstance::hold(*ctx.db);
        } catch (const DbError &e) {
            // ctx.db is never left set after a failed open; the engine's error kind is passed on
            // with the server's description.
            ctx.db.reset();
            throw DbError(QStringLiteral("无法打开数据库 %1\n%2").arg(server->describe(), e.text()), e.kind());
        }
    } else {
        from = openFile(ctx);
    }
    // Runs for both engines, after migration has reported the version it started from.
    sumHistoryAfterUpgrade(ctx, from);
    startUp(ctx);
}

namespace {
int openFile(AppContext &ctx) {
    const QString path = ctx.databasePath();
    const QFileInfo info(path);
    // Creates missing parent folders on the first run; succeeds if they already exist.
    if (!QDir().mkpath(info.absolutePath()))
        throw DbError(QStringLiteral("无法创建数据目录 ") + info.absolutePath());
    if (info.exists() && !info.isReadable())
        throw DbError(QStringLiteral("没有读取数据库文件的权限: ") + path);
    // Taken before the file is opened; close releases it by the same path.
    InstanceLock::hold(path);
    try {
        ctx.db = Database::open(path, databasePassword(ctx.appDir));
        return schema::migrate(*ctx.db);
    } catch (const DbError &e) {
        ctx.db.reset();
        throw DbError(QStringLiteral("无法打开数据库文件 %1\n%2").arg(QDir::toNativeSeparators(path), e.text()));
    }
}
} // namespace

namespace {
void startUp(AppContext &ctx) {
    ctx.settings = settings::LoadSysSettings(*ctx.db, ctx.appDir);
    ctx.print = printing::LoadPrintSettings(ctx.appDir);
    try {
        expireCards(*ctx.db, ctx.clock->now());
    } catch (const DbError &e) {
        // Rolled back; the cards are looked at again at the next start. Start-up goes on.
        errorlog::write(QStringLiteral("启动时检查会员卡有效期"), e);
    }
    // Unlike card expiry, a failure here is not caught and leaves open with the exception.
    ensureNoCardMember(*ctx.db);
    openSms(ctx);
}
} // namespace

void close(AppContext &ctx) {
    // The gateway is logged out and closed only after a successful login.
    if (ctx.sms.loggedIn && ctx.gateway) {
        ctx.gateway->SkLogout(ctx.sms.handle);
        ctx.gateway->SkClose(ctx.sms.handle);
        ctx.sms.handle = 0;
        ctx.sms.loggedIn = false;
    }
    if (ctx.db) {
        try {
            // A failed checkpoint is only logged; the connection is still dropped below.
            ctx.db->checkpoint();
        } catch (const DbError &e) {
            errorlog::write(QStringLiteral("关闭数据库"), e);
        }
    }
    ctx.db.reset();
    // Called whichever engine was used, by the file path.
    InstanceLock::release(ctx.databasePath());
}

QString backupTarget(const QString &folder) {
    QString dir = folder.trimmed();
    // Example: "/srv/bak" becomes "/srv/bak/" before the fixed file name is added; "D:\bak\" is
    // kept as typed.
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("ZevEdodOdeBak.dat");
}

bool backupOnExit(AppContext &ctx, const std::function<void(int, int)> &progress) {
    // The file copy is the embedded database's; a server is backed up with its own tools.
    if (!ctx.settings.autoBackup || !ctx.db || ctx.db->engine() != Database::Engine::Embedded)
        return false;
    const QString folder = ctx.settings.backupFolder.trimmed();
    // The folder must already exist; it is not created.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    try {
        ctx.db->backupTo(backupTarget(folder), progress);
        return true;
    } catch (const DbError &e) {
        // Not shown (the program is closing), but never lost without a trace.
        errorlog::write(QStringLiteral("退出时自动备份"), e);
        return false;
    }
}

} // namespace datamodule
