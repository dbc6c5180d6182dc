#pragma once

#include "app/refusal.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

class AppContext;
class Database;

// Backup, restore and initialisation of the whole database.
//
// Backup writes a consistent copy of the live database through the engine (the embedded file's
// encrypted copy, or pg_dump on a server). Restore checks the chosen file before anything else and
// then replaces the live data in one step, so a file that is not a sound backup of this system
// leaves the database exactly as it was. Initialisation empties the business tables in one
// transaction. Restore and initialisation refuse while another program has the database open.
namespace backup {

inline constexpr int kPurview = 2030;     // 数据备份恢复: the window's permission
inline constexpr int kLogPurview = 4050;  // backup and restore log rows
inline constexpr int kInitPurview = 2031; // 系统初始化

using Progress = std::function<void(int done, int total)>;
// A restore's progress: done of total steps; false asks to stop (heeded while the file is copied
// and checked, before anything is replaced).
using RestoreProgress = std::function<bool(int done, int total)>;
inline constexpr int kRestoreSteps = 1000;

// Shared with the thread that copies and checks a backup file.
struct CheckState {
    std::atomic<qint64> total{0};  // bytes to copy
    std::atomic<qint64> copied{0}; // bytes copied
    std::atomic<bool> cancel{false};
};

// The name the save dialog proposes: "VipData" and the date ("VipData2026-12-01").
QString proposedName(const QDate &today);

// Empty name: "请先指定目标文件名!" (backup) or "请选择备份文件名!" (restore), focus "fedtFileName".
Outcome checkName(const QString &fileName, bool restoring);

// 数据备份: name check, the question "是否要执行备份操作?", then the copy. A target that exists is
// refused with "备份数据库文件已存在，操作失败!" and left untouched (no log row). Success logs 4050
// "备份数据库成功.数据库名:[file]" and says "备份数据库文件成功!"; a failed copy (disk full, folder not
// writable) logs 4050 "备份数据库失败.数据库名:[file]" and is reported with the reason.
Outcome backup(AppContext &ctx, const QString &target, const Confirm &confirm, const Progress &progress = {});

// Whether the file is a backup this program can restore (embedded engine): it opens with the
// database password, passes the engine's integrity check, holds this system's tables and has a
// schema version this program reads (an older one is brought up to date in the copy). tables are
// the live database's tables: each must be there with at least its columns. A refusal names what
// is wrong. The file itself is never written: the check works on a copy (kept at workCopy when
// given, for the restore to use; removed otherwise).
// state, when given, follows the copy and can cancel it (the outcome is then declined). Safe to run
// on a thread of its own: it opens only the copy.
Outcome checkBackupFile(const QString &file, const QString &password, const QStringList &tables,
                        const QString &workCopy = {}, CheckState *state = nullptr);
// The tables and their columns that checkBackupFile looks for, as the live database has them.
QStringList liveTables(Database &db);

// 数据恢复: name check, another program holding the database, the file check (copied and checked
// on a thread of its own while progress is reported; cancelled: "已取消恢复，数据库未作改动。"), the
// question "是否要执行恢复操作?", then the live data is replaced in one step (the embedded file: the
// checked copy renamed over the closed file), a fresh connection opened, the
// log row 4050 "恢复数据库成功.源数据库名:[file]" written into the restored data and the settings
// loaded again ("恢复数据库文件成功!"). Every refusal before the replacement leaves the database
// untouched. A failed replacement logs 4050 "恢复数据库失败.源数据库名:[file]" and says
// "备份数据库文件失败!"; a connection that cannot be opened again says "数据库连接异常!" (the old
// one, on the restored data, stays in use). Both carry the value kRestored: the operator must
// log in again.
Outcome restore(AppContext &ctx, const QString &source, const Confirm &confirm, const RestoreProgress &progress = {});

extern const QString kRestored;

// Another program has the database open: "其他电脑或程序正在使用数据库，请先关闭它们再操作!".
extern const QString kOthersOpen;

// The new password of the front-desk operator qt001: not empty ("请输入前台操作员qt001的新密码!",
// focus "edtPwd1") and typed twice alike ("两次输入的密码不一致，请重新输入!", focus "edtPwd2").
Outcome checkNewPassword(const QString &password, const QString &again);

// The statements of initialisation in their order.
QStringList initStatements();

// 系统初始化: the password check, another program holding the database, both questions, then in
// one transaction every business table is emptied (progress(done, total) after each statement,
// and once more for the operator reset), qt001 (when still there) gets the new password and the
// front-desk codes 1001 to 1015, and 2031 "系统初始化完成。" is logged ("系统初始化完成!").
// On an error everything is rolled back, 2031 "系统初始化失败。" is logged and the refusal is
// "系统初始化操作失败!" (error icon). The operator must log in again after a success.
Outcome initialise(AppContext &ctx, const QString &password, const QString &again, const Confirm &confirm,
                   const Progress &progress = {});

} // namespace backup
