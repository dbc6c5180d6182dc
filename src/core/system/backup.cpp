#include "system/backup.h"

#include "app/appcontext.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "app/errorlog.h"
#include "app/instancelock.h"
#include "app/passwords.h"
#include "app/serverbackup.h"
#include "reports/daysummary.h"
#include "schema/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>

namespace backup {

const QString kRestored = QStringLiteral("restored");
const QString kOthersOpen = QStringLiteral("其他电脑或程序正在使用数据库，请先关闭它们再操作!");

namespace {
const QString kFileBox = QStringLiteral("fedtFileName");
const QString kUnreadable =
    QStringLiteral("所选文件无法打开：它不是本系统的备份文件，或已损坏，或数据库密码不符，不能恢复!");
const QString kNotOurs = QStringLiteral("所选文件不是本系统的备份文件，不能恢复!");
const QString kDamaged = QStringLiteral("所选备份文件已损坏，不能恢复!");
const QString kNoScratch = QStringLiteral("无法在数据目录中写入临时文件，不能恢复!");

Outcome sysRefusal(const QString &text, Prompts::Icon icon = Prompts::Icon::Information) {
    return Outcome::refuse(text, {}, icon);
}

// The engine's log and shared-memory files beside a database file.
void removeCompanions(const QString &path) {
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
}

void removeWithCompanions(const QString &path) {
    QFile::remove(path);
    removeCompanions(path);
}

// Writes the log row; a failure to log is recorded in the failure log and does not undo the work.
void log(AppContext &ctx, int purview, const QString &result, const QString &text) {
    try {
        ctx.WriteOpLog(purview, result, text);
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("写操作日志"), e);
    }
}

bool embedded(const AppContext &ctx) {
    return ctx.database().engine() == Database::Engine::Embedded;
}

// Copies file to copy a few MiB at a time, following state (the bytes copied; a cancel stops it).
Outcome copyFile(const QString &file, const QString &copy, CheckState *state) {
    const auto unreadable = [&file] {
        return sysRefusal(QStringLiteral("无法读取备份文件 %1 !").arg(QDir::toNativeSeparators(file)));
    };
    const auto unwritable = [] { return sysRefusal(kNoScratch, Prompts::Icon::Error); };
    QFile in(file);
    QFile out(copy);
    if (!in.open(QIODevice::ReadOnly))
        return unreadable();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return unwritable();
    if (state)
        state->total = in.size();
    for (;;) {
        if (state && state->cancel)
            return Outcome::declined();
        const QByteArray chunk = in.read(4 << 20);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            return unwritable();
        if (state)
            state->copied += chunk.size();
    }
    if (in.error() != QFileDevice::NoError)
        return unreadable();
    if (!out.flush())
        return unwritable();
    return Outcome::success();
}

// Runs work on a thread of its own while this thread reports progress every few milliseconds, so
// that the window thread paints and takes "取消" meanwhile. progress gets how far work is (per
// mille) from along() and says false to cancel, which work follows through cancel.
Outcome aside(const std::function<Outcome()> &work, const std::function<int()> &along, const RestoreProgress &progress,
              std::atomic<bool> &cancel) {
    auto done = std::async(std::launch::async, work);
    while (done.wait_for(std::chrono::milliseconds(40)) != std::future_status::ready)
        if (progress && !cancel && !progress(along(), kRestoreSteps))
            cancel = true;
    return done.get();
}

// A fresh connection to the database the context names, its schema brought up to date.
std::unique_ptr<Database> openMigrated(const AppContext &ctx) {
    auto fresh = datamodule::connectDatabase(ctx);
    schema::migrate(*fresh);
    return fresh;
}

// Puts the checked copy in place of the live file: the connection closes (the write-ahead log
// goes into the file and away), the live file steps aside, the copy takes its name, and the new
// connection opens; any failure puts the live file back and opens it again. Throws DbError when
// even that fails.
void replaceFile(AppContext &ctx, const QString &copy) {
    const QString live = ctx.databasePath();
    const QString aside = live + QStringLiteral(".before-restore");
    ctx.db.reset();
    QFile::remove(aside);
    removeCompanions(copy);
    const auto reopen = [&ctx] {
        auto fresh = openMigrated(ctx);
        serverinstance::hold(*fresh);
        ctx.db = std::move(fresh);
    };
    if (!QFile::rename(live, aside)) {
        reopen();
        throw DbError(QStringLiteral("无法替换数据库文件 ") + QDir::toNativeSeparators(live), DbError::Kind::IO);
    }
    // A log or shared-memory file left of the old data must never meet the restored file.
    removeCompanions(live);
    if (QFile::rename(copy, live)) {
        try {
            reopen();
            QFile::remove(aside);
            return;
        } catch (const DbError &e) {
            errorlog::write(QStringLiteral("恢复后打开数据库"), e);
            QFile::remove(live);
        }
    }
    removeCompanions(live);
    QFile::rename(aside, live);
    reopen();
    throw DbError(QStringLiteral("无法用备份文件替换数据库文件 ") + QDir::toNativeSeparators(live), DbError::Kind::IO);
}

// Alone with the database for the life of the scope: no other program has the file open, or no
// other program is connected to the server database.
class Alone {
public:
    explicit Alone(AppContext &ctx) : m_ctx(ctx), m_db(ctx.db.get()) {
        if (embedded(ctx)) {
            m_file = std::make_unique<InstanceLock::Alone>(InstanceLock::held(ctx.databasePath()));
            m_alone = m_file->alone();
        } else {
            m_alone = m_server = serverinstance::takeAlone(*m_db);
        }
    }
    ~Alone() {
        // After a restore the context has a new session; the old one took its lock with it.
        if (m_server && m_ctx.db.get() == m_db) {
            try {
                serverinstance::endAlone(*m_db);
            } catch (const DbError &e) {
                errorlog::write(QStringLiteral("释放数据库独占锁"), e);
            }
        }
    }
    Alone(const Alone &) = delete;
    Alone &operator=(const Alone &) = delete;
    bool alone() const { return m_alone; }

private:
    AppContext &m_ctx;
    Database *m_db;
    std::unique_ptr<InstanceLock::Alone> m_file;
    bool m_server = false;
    bool m_alone = false;
};
} // namespace

QString proposedName(const QDate &today) {
    return QStringLiteral("VipData") + today.toString(QStringLiteral("yyyy-MM-dd"));
}

Outcome checkName(const QString &fileName, bool restoring) {
    if (fileName.trimmed().isEmpty())
        return Outcome::refuse(restoring ? QStringLiteral("请选择备份文件名!") : QStringLiteral("请先指定目标文件名!"),
                               kFileBox);
    return Outcome::success();
}

Outcome backup(AppContext &ctx, const QString &target, const Confirm &confirm, const Progress &progress) {
    if (Outcome named = checkName(target, false); !named)
        return named;
    if (!confirm(QStringLiteral("是否要执行备份操作?")))
        return Outcome::declined();
    if (QFileInfo::exists(target))
        return sysRefusal(QStringLiteral("备份数据库文件已存在，操作失败!"));
    try {
        if (embedded(ctx)) {
            ctx.database().backupTo(target, progress);
        } else {
            const auto server = datamodule::serverSettings(ctx.appDir);
            serverbackup::dump(ctx.database(), server.value_or(Database::Server{}),
                               datamodule::databasePassword(ctx.appDir), target, progress);
        }
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("备份数据库"), e);
        log(ctx, kLogPurview, oplog::kFailure, QStringLiteral("备份数据库失败.数据库名:[%1]").arg(target));
        return sysRefusal(QStringLiteral("备份数据库文件失败!\n%1").arg(e.text()), Prompts::Icon::Error);
    }
    log(ctx, kLogPurview, oplog::kSuccess, QStringLiteral("备份数据库成功.数据库名:[%1]").arg(target));
    return Outcome::success(QStringLiteral("备份数据库文件成功!"));
}

QStringList liveTables(Database &db) {
    QStringList out;
    for (const QString &table : db.tables())
        out << table + QLatin1Char(':') + db.columns(table).join(QLatin1Char(',')).toLower();
    return out;
}

Outcome checkBackupFile(const QString &file, const QString &password, const QStringList &tables,
                        const QString &workCopy, CheckState *state) {
    if (!QFileInfo(file).isFile())
        return sysRefusal(QStringLiteral("找不到备份文件 %1 !").arg(QDir::toNativeSeparators(file)));
    QTemporaryDir scratch;
    const QString copy = workCopy.isEmpty() ? scratch.filePath(QStringLiteral("check.dat")) : workCopy;
    removeWithCompanions(copy);
    if (const Outcome copied = copyFile(file, copy, state); !copied) {
        removeWithCompanions(copy);
        return copied;
    }
    struct Cleanup {
        QString path;
        bool keep;
        ~Cleanup() {
            if (!keep)
                removeWithCompanions(path);
        }
    } cleanup{copy, !workCopy.isEmpty()};
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    std::unique_ptr<Database> db;
    try {
        db = Database::open(copy, password);
    } catch (const DbError &) {
        // The password does not open it: another password, not a database at all, or so damaged
        // that not even its table list can be read.
        cleanup.keep = false;
        return sysRefusal(kUnreadable);
    }
    Outcome verdict = Outcome::success();
    try {
        // Every page is read and decrypted and every table's records checked; what the full
        // check adds (every index against its table) costs as much again and the engine
        // rebuilds nothing from it.
        const RowSet check = db->query(QStringLiteral("PRAGMA quick_check"));
        if (check.size() != 1 || check.rows[0][0].toString() != QLatin1String("ok")) {
            verdict = sysRefusal(kDamaged);
        } else {
            const int version = schema::version(*db);
            if (version > schema::kCurrentVersion)
                verdict = sysRefusal(QStringLiteral("备份文件的版本(%1)高于本程序支持的版本(%2)，不能恢复!")
                                         .arg(version)
                                         .arg(schema::kCurrentVersion));
            else if (version <= 0)
                verdict = sysRefusal(kNotOurs);
            else {
                if (version < schema::kCurrentVersion)
                    schema::migrate(*db);
                const QStringList found = liveTables(*db);
                for (const QString &wanted : tables) {
                    const QString name = wanted.section(QLatin1Char(':'), 0, 0);
                    const QStringList columns = wanted.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
                    bool present = false;
                    for (const QString &have : found) {
                        if (have.section(QLatin1Char(':'), 0, 0).compare(name, Qt::CaseInsensitive) != 0)
                            continue;
                        const QStringList haveColumns = have.section(QLatin1Char(':'), 1).split(QLatin1Char(','));
                        present = std::all_of(columns.begin(), columns.end(),
                                              [&](const QString &c) { return haveColumns.contains(c); });
                    }
                    if (!present) {
                        verdict = sysRefusal(kNotOurs);
                        break;
                    }
                }
            }
        }
    } catch (const DbError &) {
        // It opened with our password, yet a page cannot be read or decrypted: damaged.
        verdict = sysRefusal(kDamaged);
    }
    db.reset();
    if (!verdict)
        cleanup.keep = false;
    return verdict;
}

Outcome restore(AppContext &ctx, const QString &source, const Confirm &confirm, const RestoreProgress &progress) {
    if (Outcome named = checkName(source, true); !named)
        return named;
    const bool file = embedded(ctx);
    Alone alone(ctx);
    if (!alone.alone())
        return sysRefusal(kOthersOpen);
    // The checked copy is what goes into the database: the chosen file may change meanwhile.
    QTemporaryFile work(QFileInfo(ctx.databasePath()).absoluteDir().filePath(QStringLiteral("restore-XXXXXX.dat")));
    if (file) {
        if (!work.open())
            return sysRefusal(kNoScratch, Prompts::Icon::Error);
        work.close();
        // Copied and checked on a thread of its own: a large file takes minutes.
        CheckState state;
        const QString password = datamodule::databasePassword(ctx.appDir);
        const QStringList tables = liveTables(ctx.database());
        const QString workName = work.fileName();
        const Outcome checked =
            aside([&] { return checkBackupFile(source, password, tables, workName, &state); },
                  [&state] {
                      // The copy is most of the way; the check reads the copy once more.
                      const qint64 total = std::max<qint64>(1, state.total);
                      return static_cast<int>(kRestoreSteps * 6 / 10 * std::min<qint64>(state.copied, total) / total);
                  },
                  progress, state.cancel);
        if (state.cancel) {
            removeWithCompanions(workName);
            return sysRefusal(QStringLiteral("已取消恢复，数据库未作改动。"));
        }
        if (!checked)
            return checked;
        if (progress)
            progress(kRestoreSteps * 9 / 10, kRestoreSteps);
    } else if (!QFileInfo(source).isFile()) {
        return sysRefusal(QStringLiteral("找不到备份文件 %1 !").arg(QDir::toNativeSeparators(source)));
    }
    struct Cleanup {
        QString path;
        ~Cleanup() {
            if (!path.isEmpty())
                removeWithCompanions(path); // gone already when it took the live file's place
        }
    } cleanup{file ? work.fileName() : QString()};

    if (!confirm(QStringLiteral("是否要执行恢复操作?")))
        return Outcome::declined();
    // The day-sum keepers let go of the old data and start again on the restored data when this
    // function returns.
    const daysummary::Paused keepersPaused;
    Outcome result = Outcome::success(QStringLiteral("恢复数据库文件成功!"));
    try {
        if (file) {
            replaceFile(ctx, work.fileName());
        } else {
            const auto server = datamodule::serverSettings(ctx.appDir);
            serverbackup::restore(ctx.database(), server.value_or(Database::Server{}),
                                  datamodule::databasePassword(ctx.appDir), source, [&progress](int done, int total) {
                                      if (progress && total > 0)
                                          progress(static_cast<int>(qint64(kRestoreSteps) * done / total),
                                                   kRestoreSteps);
                                  });
        }
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("恢复数据库"), e);
        if (!ctx.db) {
            // Neither the restored file nor the old one opens again.
            Outcome lost = sysRefusal(QStringLiteral("数据库连接异常!"), Prompts::Icon::Error);
            lost.value = kRestored;
            return lost;
        }
        log(ctx, kLogPurview, oplog::kFailure, QStringLiteral("恢复数据库失败.源数据库名:[%1]").arg(source));
        return sysRefusal(QStringLiteral("备份数据库文件失败!"), Prompts::Icon::Error);
    }
    if (!file) {
        // The data is the restored one from here on, on this connection too; a fresh connection
        // drops everything the old one had cached about the database.
        try {
            auto fresh = openMigrated(ctx);
            serverinstance::endAlone(ctx.database()); // else the new session's shared lock is refused
            serverinstance::hold(*fresh);
            // No window keeps the old connection: they all reach the database through the context.
            ctx.db = std::move(fresh);
        } catch (const DbError &e) {
            errorlog::write(QStringLiteral("恢复后重新连接数据库"), e);
            result = sysRefusal(QStringLiteral("数据库连接异常!"), Prompts::Icon::Error);
        }
    }
    result.value = kRestored;
    log(ctx, kLogPurview, oplog::kSuccess, QStringLiteral("恢复数据库成功.源数据库名:[%1]").arg(source));
    try {
        ctx.settings = settings::LoadSysSettings(ctx.database(), ctx.appDir);
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("恢复后读取系统设置"), e);
    }
    if (progress)
        progress(kRestoreSteps, kRestoreSteps);
    return result;
}

Outcome checkNewPassword(const QString &password, const QString &again) {
    if (password.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入前台操作员qt001的新密码!"), QStringLiteral("edtPwd1"));
    if (password != again)
        return Outcome::refuse(QStringLiteral("两次输入的密码不一致，请重新输入!"), QStringLiteral("edtPwd2"));
    return Outcome::success();
}

QStringList initStatements() {
    return {
        QStringLiteral("Delete from ConsumeDetail"),
        QStringLiteral("Delete from ConsumeMaster"),
        QStringLiteral("Delete from ItemDepot"),
        QStringLiteral("Delete from ItemFL"),
        QStringLiteral("Delete from ConsumeItemInfo"),
        QStringLiteral("Delete from UserPurviews"),
        QStringLiteral("Delete from ZKSP"),
        QStringLiteral("Delete from TXSZ"),
        QStringLiteral("Delete from CardBill"),
        QStringLiteral("Delete from KHGZXX"),
        QStringLiteral("Delete from OpLog"),
        QStringLiteral("Delete from SPXX"),
        QStringLiteral("Delete from JF_THSP"),
        QStringLiteral("Delete from Users where UserID not in ('admin','qt001')"),
        QStringLiteral("Delete from CardInfo"),
        QStringLiteral("Delete from TKInfo"),
        QStringLiteral("Delete from ydxxb"),
        QStringLiteral("Delete from ygjbxx"),
        QStringLiteral("Delete from SendSMS"),
        QStringLiteral("Delete from ReceiveSMS"),
        QStringLiteral("Delete from RebateInfo"),
        QStringLiteral("Delete from CustomerInfo where CustLX<>2 and CustomerName <>'无卡会员'"),
        QStringLiteral("Delete from K_Room"),
        // The kept day sums go with the bills they were summed from.
        QStringLiteral("Delete from RptLineDay"),
        QStringLiteral("Delete from RptItemDay"),
        QStringLiteral("Delete from RptDay"),
    };
}

Outcome initialise(AppContext &ctx, const QString &password, const QString &again, const Confirm &confirm,
                   const Progress &progress) {
    if (Outcome typed = checkNewPassword(password, again); !typed)
        return typed;
    Alone alone(ctx);
    if (!alone.alone())
        return sysRefusal(kOthersOpen);
    if (!confirm(QStringLiteral("初始化后,所有数据将被删除,确定要继续此操作吗?")) ||
        !confirm(QStringLiteral("系统初始化后,所有数据将被删除,确定要进行初始化处理吗?")))
        return Outcome::declined();

    Database &db = ctx.database();
    const QStringList statements = initStatements();
    const int total = static_cast<int>(statements.size()) + 1;
    if (progress)
        progress(0, total);
    try {
        Transaction tx(db);
        int done = 0;
        for (const QString &sql : statements) {
            db.exec(sql);
            if (progress)
                progress(++done, total);
        }
        // The built-in front-desk operator, when he is still there, with the password just typed.
        const QString qt = QStringLiteral("qt001");
        db.exec(QStringLiteral("update Users set UserPwd=:pwd where UserID=:id"),
                {{QStringLiteral(":pwd"), passwords::hash(password)}, {QStringLiteral(":id"), qt}});
        if (db.changes() == 1) {
            Statement perm = db.prepare(
                QStringLiteral("Insert Into UserPurviews(UserID,PurviewID,QHTBZ) Values(:UserID,:PurviewID,:QHTBZ)"));
            for (int code = 1001; code <= 1015; ++code) {
                perm.bind(QStringLiteral(":UserID"), qt)
                    .bind(QStringLiteral(":PurviewID"), code)
                    .bind(QStringLiteral(":QHTBZ"), 1);
                perm.exec();
                perm.reset();
            }
        }
        ctx.WriteOpLog(kInitPurview, oplog::kSuccess, QStringLiteral("系统初始化完成。"));
        tx.commit();
        if (progress)
            progress(total, total);
    } catch (const DbError &e) {
        errorlog::write(QStringLiteral("系统初始化"), e);
        log(ctx, kInitPurview, oplog::kFailure, QStringLiteral("系统初始化失败。"));
        return Outcome::refuse(QStringLiteral("系统初始化操作失败!"), {}, Prompts::Icon::Error);
    }
    return Outcome::success(QStringLiteral("系统初始化完成!"));
}

} // namespace backup
