// The system parameters: the TXSZ rows behind the global settings, read and saved page by page.
#pragma once

#include "app/money.h"
#include "app/refusal.h"

#include <QString>

class AppContext;
class Database;

namespace sysparams {

// What the window shows, as stored (defaults for missing rows).
struct Values {
    int consumeCopies = 1;                 // 消费打印页数
    int rechargeCopies = 1;                // 充值打印页数
    Money lowBalance = Money::fromYuan(5); // 卡余额不足提醒
    bool autoBackup = false;               // 启用自动备份
    QString backupFolder;                  // 数据备份路径 as stored, empty when none
    bool stockKeeping = false;             // 是否启用库存
    bool cardPasswords = true;             // 启用卡密码功能项
};

Values read(Database &db);

// The folder the path box offers when none is stored: the program's folder followed by "backup".
QString defaultBackupFolder(const QString &appDir);

// Each save validates first, writes its rows in one transaction and, only once that is
// committed, reloads ctx.settings. A database error propagates after the rollback; the settings
// in memory are then untouched.
Outcome saveCopies(AppContext &ctx, const QString &consumeText, const QString &rechargeText);
Outcome saveLowBalance(AppContext &ctx, const QString &text);
Outcome saveBackup(AppContext &ctx, bool autoBackup, const QString &folder);
Outcome saveStockKeeping(AppContext &ctx, bool on);
Outcome saveCardPasswords(AppContext &ctx, bool on);

} // namespace sysparams
