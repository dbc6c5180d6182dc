#pragma once

#include "app/money.h"

#include <QString>

class Database;

// The points rules in SysParameters, each stored times 100 as decimal text ("1250" is 12.50).
struct PointsParameters {
    Money baseScore = Money::fromYuan(10);  // BaseScore: the consumption that earns one point
    Money scorePrice = Money::fromYuan(10); // ScorePrice: the value of a point carried over
    int valveScore = 1;                     // ValveScore: points needed before a carry-over
};

// Global settings read once at start-up from SysParameters and TXSZ.
struct SysSettings {
    Money baseScore = Money::fromYuan(10); // SysParameters BaseScore / 100: the amount that earns one point
    Money scorePrice = Money::fromYuan(10);
    int valveScore = 1;
    int consumeCopies = 1;                 // 消费打印页数
    int rechargeCopies = 1;                // 充值打印页数
    bool autoBackup = false;               // 启用自动备份
    QString backupFolder;                  // 数据备份路径
    bool stockKeeping = false;             // 是否启用库存
    Money lowBalance = Money::fromYuan(5); // 卡余额不足提醒
    bool cardPasswords = true;             // 启用卡密码功能项
    int chartTopItems = 20;                // config.ini [Reports] ChartTopItems: bars in the sales chart
};

namespace settings {
inline const QString kConsumeCopies = QStringLiteral("消费打印页数");
inline const QString kRechargeCopies = QStringLiteral("充值打印页数");
inline const QString kAutoBackup = QStringLiteral("启用自动备份");
inline const QString kBackupFolder = QStringLiteral("数据备份路径");
inline const QString kStockKeeping = QStringLiteral("是否启用库存");
inline const QString kLowBalance = QStringLiteral("卡余额不足提醒");
inline const QString kCardPasswords = QStringLiteral("启用卡密码功能项");
inline const QString kYes = QStringLiteral("是");
inline const QString kNo = QStringLiteral("否");

// Every setting in the order of the settings table. A missing row, or a value that is not a
// number where one is expected, gives the default; the remaining settings are still read. The
// workstation's own ones come from config.ini of appDir, with the same rule.
SysSettings LoadSysSettings(Database &db, const QString &appDir);

// The three points rules; a missing row, or one that is not a number of at most two decimals or is
// negative, keeps its default.
PointsParameters readPointsParameters(Database &db);

// Reads one TXSZ value; empty optional text when the row is missing.
bool readTx(Database &db, const QString &name, QString &value);
} // namespace settings
