#include "app/datamodule.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/util.h"
#include "printing/inifile.h"
#include "schema/schema.h"

#include <QDir>
#include <QFileInfo>

namespace datamodule {

QString databasePassword(const QString &appDir) {
    const QString env = qEnvironmentVariable("TARVEL_DB_PASSWORD");
    if (!env.isEmpty())
        return env;
    IniFile ini;
    if (ini.load(QDir(appDir).filePath(QStringLiteral("config.ini")))) {
        const QString v = ini.value(QStringLiteral("Database"), QStringLiteral("Password"));
        if (!v.isEmpty())
            return v;
    }
    return QStringLiteral("Pelmorquixal");
}

int expireCards(Database &db, const QDateTime &now) {
    Transaction tx(db);
    const RowSet rows = db.query(QStringLiteral(
        "select CardID,CreateTime,FeeTotal from CardInfo,RebateInfo where CardInfo.CardType = RebateInfo.CardType "
        " and CardState not in (3,4)"));
    Statement upd = db.prepare(QStringLiteral("update CardInfo set CardState=:CardState where CardID=:CardID"));
    int expired = 0;
    for (const auto &row : rows.rows) {
        const qint64 feeTotal = row[2].toLongLong();
        if (feeTotal == 0)
            continue;
        const QDateTime created =
            QDateTime::fromString(row[1].toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!created.isValid())
            continue;
        const qint64 days = created.secsTo(now) / 86400; // whole days, fraction dropped
        if (days > feeTotal) {
            upd.bind(QStringLiteral(":CardState"), 4).bind(QStringLiteral(":CardID"), row[0]);
            upd.exec();
            upd.reset();
            ++expired;
        }
    }
    tx.commit();
    return expired;
}

void ensureNoCardMember(Database &db) {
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
    if (!ctx.gateway || !IsNetworkPresent())
        return;
    ctx.sms.handle = ctx.gateway->SkOpen(ctx.sms.address, ctx.sms.port.toInt());
    if (ctx.sms.handle != 0 && ctx.gateway->SkLogin(ctx.sms.handle, ctx.sms.user, ctx.sms.password) == 0) {
        ctx.sms.loggedIn = true;
        ctx.sms.lastKeepAlive = ctx.clock->now();
    }
}

void open(AppContext &ctx) {
    const QString path = ctx.databasePath();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        throw DbError(QStringLiteral("无法创建数据目录 ") + info.absolutePath());
    if (info.exists() && !info.isReadable())
        throw DbError(QStringLiteral("没有读取数据库文件的权限: ") + path);
    try {
        ctx.db = Database::open(path, databasePassword(ctx.appDir));
        schema::migrate(*ctx.db);
    } catch (const DbError &e) {
        ctx.db.reset();
        throw DbError(QStringLiteral("无法打开数据库文件 %1\n%2").arg(QDir::toNativeSeparators(path), e.text()));
    }
    ctx.settings = settings::LoadSysSettings(*ctx.db, ctx.appDir);
    ctx.print = printing::LoadPrintSettings(ctx.appDir);
    expireCards(*ctx.db, ctx.clock->now());
    ensureNoCardMember(*ctx.db);
    openSms(ctx);
}

void close(AppContext &ctx) {
    if (ctx.sms.loggedIn && ctx.gateway) {
        ctx.gateway->SkLogout(ctx.sms.handle);
        ctx.gateway->SkClose(ctx.sms.handle);
        ctx.sms.handle = 0;
        ctx.sms.loggedIn = false;
    }
    ctx.db.reset();
}

QString backupTarget(const QString &folder) {
    QString dir = folder.trimmed();
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("ZevEdodOdeBak.dat");
}

bool backupOnExit(AppContext &ctx) {
    if (!ctx.settings.autoBackup || !ctx.db)
        return false;
    const QString folder = ctx.settings.backupFolder.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    try {
        ctx.db->backupTo(backupTarget(folder));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

} // namespace datamodule
