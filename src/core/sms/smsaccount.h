#pragma once

#include "app/refusal.h"
#include "sms/smppgateway.h"

#include <QString>
#include <QStringList>

class AppContext;
class Database;

// The SMS account: smsset holds address, port, account and the scrambled password; TXSZ holds the
// gateway settings below. The stored password never leaves this module in plain form except into
// the in-memory SMS state.
namespace smsaccount {

// TXSZ rows. The three addresses of the account window's pick list, when set, replace the
// placeholders; the balance address is an HTTP(S) URL whose body is the balance; TLS is "是"/"否".
inline const QString kGatewayAddress1 = QStringLiteral("短信网关地址1");
inline const QString kGatewayAddress2 = QStringLiteral("短信网关地址2");
inline const QString kGatewayAddress3 = QStringLiteral("短信网关地址3");
inline const QString kBalanceUrl = QStringLiteral("短信余额查询地址");
inline const QString kTls = QStringLiteral("短信网关加密连接");

// The pick list of gateway addresses: the settings, or placeholders that reach nothing.
QStringList gatewayAddresses(Database &db);
inline const QStringList kPorts{QStringLiteral("9900"), QStringLiteral("9901"), QStringLiteral("9902")};

// What the account window shows of the stored account; the password is not among it.
struct Shown {
    bool stored = false;
    QString address, port, user;
    QString balanceUrl;
    bool tls = false;
};
Shown shown(Database &db);

// TLS and balance address for the gateway client.
SmppOptions gatewayOptions(Database &db);

// Start-up and the account window: the context's gateway, created as an SMPP client with the
// stored gateway settings when there is none yet.
SmsGateway &ensureGateway(AppContext &ctx);

struct Registration {
    QString address, port, user;
    QString password; // empty: the stored one
    QString balanceUrl;
    bool tls = false;
};

// "注册(&R)": checks, connects when there is no handle for this address and port, logs in and
// stores the account, all or nothing. On success the SMS state holds the account and is logged in.
Outcome registerAccount(AppContext &ctx, const Registration &r);

// The balance window's text: the balance in tenths shown with two decimals, "0.00" on failure.
QString balanceText(AppContext &ctx);

} // namespace smsaccount
