/*
 * Keeps the SMS gateway account in the database and connects it to the shared gateway. The smsset
 * row holds address, port, user and password, and the TXSZ settings hold TLS and the balance
 * address. gatewayOptions reads those settings for both shown and ensureGateway. registerAccount
 * checks the form, opens or reuses a handle, logs in, and saves the account only after the login
 * succeeds. balanceText formats the gateway's balance reply.
 */
#include "sms/smsaccount.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/settings.h"
#include "app/util.h"

namespace smsaccount {

namespace {
// The value is trimmed, so a setting holding only spaces reads as empty to callers.
QString tx(Database &db, const QString &name) {
    QString value;
    settings::readTx(db, name, value);
    return value.trimmed();
}

// Tries an update first and inserts only when no row changed, so each name keeps one row.
void writeTx(Database &db, const QString &name, const QString &value) {
    const Params p{{QStringLiteral(":TX_Name"), name}, {QStringLiteral(":TX_Value"), value}};
    db.exec(QStringLiteral("Update TXSZ set TX_Value=:TX_Value where TX_Name=:TX_Name"), p);
    if (db.changes() == 0)
        db.exec(QStringLiteral("Insert Into TXSZ(TX_Name,TX_Value) Values(:TX_Name,:TX_Value)"), p);
}

// Only an SmppGateway takes options; any other gateway in ctx is left as it is.
void applyOptions(AppContext &ctx, const SmppOptions &o) {
    if (auto *smpp = dynamic_cast<SmppGateway *>(ctx.gateway))
        smpp->setOptions(o);
}
} // namespace

// Each of the three keys falls back to its own placeholder when empty, so the list always has
// three entries in key order.
QStringList gatewayAddresses(Database &db) {
    const QStringList placeholders{QStringLiteral("smpp1.example.invalid"), QStringLiteral("smpp2.example.invalid"),
                                   QStringLiteral("smpp3.example.invalid")};
    QStringList out;
    const QStringList keys{kGatewayAddress1, kGatewayAddress2, kGatewayAddress3};
    for (int i = 0; i < keys.size(); ++i) {
        const QString v = tx(db, keys[i]);
        out << (v.isEmpty() ? placeholders[i] : v);
    }
    return out;
}

// stored is set only when smsset has a row, and only the first row is shown. TLS and the balance
// address come from TXSZ even when there is no row.
Shown shown(Database &db) {
    Shown s;
    const RowSet rows = db.query(QStringLiteral("select ipaddr,smsport,smsuser from smsset"));
    if (!rows.isEmpty()) {
        s.stored = true;
        s.address = rows.rows.front()[0].toString();
        s.port = rows.rows.front()[1].toString();
        s.user = rows.rows.front()[2].toString();
    }
    const SmppOptions o = gatewayOptions(db);
    s.balanceUrl = o.balanceUrl;
    s.tls = o.tls;
    return s;
}

// tls is true only when the stored text equals settings::kYes. Source address and zone keep their
// defaults.
SmppOptions gatewayOptions(Database &db) {
    SmppOptions o;
    o.tls = tx(db, kTls) == settings::kYes;
    o.balanceUrl = tx(db, kBalanceUrl);
    return o;
}

// Creates a gateway only when none is set, and ctx owns it. A gateway set elsewhere is used as it
// is.
SmsGateway &ensureGateway(AppContext &ctx) {
    if (!ctx.gateway) {
        ctx.ownGateway = std::make_unique<SmppGateway>(gatewayOptions(ctx.database()));
        ctx.gateway = ctx.ownGateway.get();
    }
    return *ctx.gateway;
}

Outcome registerAccount(AppContext &ctx, const Registration &r) {
    const QString address = r.address.trimmed();
    const QString port = r.port.trimmed();
    const QString user = r.user.trimmed();
    if (address.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择短信网关地址!"), QStringLiteral("tcomboip"));
    if (port.isEmpty())
        return Outcome::refuse(QStringLiteral("请选择发送短信端口!"), QStringLiteral("tcomboport"));
    if (user.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入登录账户!"), QStringLiteral("tsedtUsername"));
    Database &db = ctx.database();
    // An empty box keeps the stored password.
    QString password = r.password;
    // The stored password is read back through ScrambleText with false; the save below uses true.
    if (password.isEmpty()) {
        const QVariant stored = db.scalar(QStringLiteral("select userpwd from smsset"));
        if (stored.isValid())
            password = ScrambleText(stored.toString(), false);
    }
    // The protocol's limits, before any connection is made.
    if (user.toUtf8().size() > SmppGateway::kMaxSystemId)
        return Outcome::refuse(QStringLiteral("短信账号不能超过%1个字符!").arg(SmppGateway::kMaxSystemId),
                               QStringLiteral("tsedtUsername"));
    // The limits count UTF-8 bytes, not characters: three Chinese characters take 9 bytes and
    // exceed the 8-byte password limit.
    if (password.toUtf8().size() > SmppGateway::kMaxPassword)
        return Outcome::refuse(QStringLiteral("短信密码不能超过%1个字符!").arg(SmppGateway::kMaxPassword),
                               QStringLiteral("tsedtUserPwd"));
    // A missing networkPresent callback counts as offline.
    if (!ctx.networkPresent || !ctx.networkPresent())
        return Outcome::refuse(QStringLiteral("现在还没有联机在线!"));

    // The form's TLS and balance address override the stored ones. They are applied before SkOpen
    // so a new connection uses them.
    SmppOptions options = gatewayOptions(db);
    options.tls = r.tls;
    options.balanceUrl = r.balanceUrl.trimmed();
    SmsGateway &gw = ensureGateway(ctx);
    applyOptions(ctx, options);
    // A handle is tied to its address and port: another gateway needs a handle of its own.
    if (ctx.sms.handle != 0 && (address != ctx.sms.address || port != ctx.sms.port)) {
        gw.SkClose(ctx.sms.handle);
        ctx.sms.handle = 0;
        ctx.sms.loggedIn = false;
    }
    // An open handle to the same address and port is kept, and the login runs again on it.
    if (ctx.sms.handle == 0) {
        ctx.sms.handle = gw.SkOpen(address, port.toInt());
        if (ctx.sms.handle == 0)
            return Outcome::refuse(QStringLiteral("连接到指定网关端口错误!"), QStringLiteral("tcomboip"),
                                   Prompts::Icon::Error);
        ctx.sms.address = address;
        ctx.sms.port = port;
    }
    gw.SkSetTimeout(ctx.sms.handle, SmppGateway::kDefaultTimeoutMs);
    if (gw.SkLogin(ctx.sms.handle, user, password) != 0)
        return Outcome::refuse(QStringLiteral("验证失败，请确认!"), QStringLiteral("tsedtUsername"),
                               Prompts::Icon::Error);

    try {
        Transaction t(db);
        const Params p{{QStringLiteral(":ipaddr"), address},
                       {QStringLiteral(":smsport"), port},
                       {QStringLiteral(":smsuser"), user},
                       {QStringLiteral(":userpwd"), ScrambleText(password, true)}};
        // smsset is treated as a single row: insert when empty, otherwise update every row.
        // moddate is written only on update.
        if (db.query(QStringLiteral("select smsuser from smsset")).isEmpty()) {
            db.exec(QStringLiteral("Insert Into smsset(ipaddr,smsport,smsuser,userpwd) "
                                   "Values(:ipaddr,:smsport,:smsuser,:userpwd)"),
                    p);
        } else {
            Params q = p;
            q.push_back({QStringLiteral(":moddate"), ctx.clock->now().toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
            db.exec(QStringLiteral("Update smsset set ipaddr=:ipaddr,smsport=:smsport,smsuser=:smsuser,"
                                   "userpwd=:userpwd,moddate=:moddate"),
                    q);
        }
        // The account row and both settings are written in one transaction and committed together.
        writeTx(db, kBalanceUrl, options.balanceUrl);
        writeTx(db, kTls, r.tls ? settings::kYes : settings::kNo);
        t.commit();
    } catch (const DbError &) {
        return Outcome::refuse(QStringLiteral("写数据失败，注册不成功!"), {}, Prompts::Icon::Error);
    }

    // Session state is recorded only after both the login and the save succeed.
    ctx.sms.address = address;
    ctx.sms.port = port;
    ctx.sms.user = user;
    ctx.sms.password = password;
    ctx.sms.loggedIn = true;
    ctx.sms.lastKeepAlive = ctx.clock->now();
    return Outcome::success(QStringLiteral("注册成功!"));
}

// No gateway or a failed query gives "0.00".
QString balanceText(AppContext &ctx) {
    int balance = 0;
    if (!ctx.gateway || ctx.gateway->SkQueryAccu(ctx.sms.handle, &balance) != 0)
        return QStringLiteral("0.00");
    // The balance is read as tenths: 1234 gives "123.40", and -5 gives a=5, 0 and 5, so "-0.50".
    // Widening to qint64 keeps the negation of the lowest int from overflowing.
    const qint64 tenths = balance;
    const qint64 a = tenths < 0 ? -tenths : tenths;
    return (tenths < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 10) + QLatin1Char('.') +
           QString::number(a % 10) + QLatin1Char('0');
}

} // namespace smsaccount
