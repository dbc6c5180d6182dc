#pragma once

#include "app/settings.h"
#include "printing/printsettings.h"
#include "sms/smsgateway.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Clock;
class Database;
class Prompts;

// The logged-in operator as the main window reads it.
struct TCZYUSER {
    QString id;
    QString name;
    int type = 0;       // 0 operator, 1 manager
    int accessMask = 0; // 1 front desk, 2 back office, 3 both
};

// Process-wide state, created once by main and passed explicitly to every window.
class AppContext {
public:
    AppContext(QString appDir, Clock &clock, Prompts &prompts);
    ~AppContext();

    QString appDir;               // the application folder (datalocation::resolve): data, settings, logs
    QString resourceDir;          // shipped read-only files of an installed program; empty in a build tree
    std::unique_ptr<Database> db; // the one connection
    Clock *clock;
    Prompts *prompts;
    SmsGateway *gateway = nullptr;          // none configured yet
    std::unique_ptr<SmsGateway> ownGateway; // the SMPP client start-up or the account window made
    // Whether a network is up (IsNetworkPresent); tests answer it either way.
    std::function<bool()> networkPresent;

    QString operatorId;
    QString operatorName;
    TCZYUSER user;
    QStringList permissions; // PurviewID codes as text, at most 60

    SysSettings settings;
    PrintSettings print;
    SmsState sms;
    QRect clientArea; // the main window's working area, for centring query windows

    Database &database() const { return *db; }
    QString databasePath() const;

    // Appends one OpLog row; UserID is the current operator unless given.
    void WriteOpLog(int purviewId, const QString &result, const QString &description);
    void WriteOpLog(const QString &userId, int purviewId, const QString &result, const QString &description);

    void LoadPermissions();
    bool HasPermission(const QString &code) const;
    bool HasPermission(int code) const { return HasPermission(QString::number(code)); }
};

namespace oplog {
inline const QString kSuccess = QStringLiteral("成功");
inline const QString kFailure = QStringLiteral("失败");
} // namespace oplog
