// The backup and restore window.
#include "system/uxt_dataBackup.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/navigation.h"
#include "app/prompts.h"
#include "app/uxt_checkuser.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "reports/daysummary.h"
#include "system/backup.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// This title is used by every message this window shows.
const QString kTitle = QStringLiteral("系统提示");
} // namespace

Tfrmxt_dataBackup::Tfrmxt_dataBackup(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmxt_dataBackup"));
    setWindowTitle(QStringLiteral("数据备份与恢复"));

    auto *modes = new QGroupBox(QStringLiteral("功能选择"), this);
    m_backup = new QRadioButton(QStringLiteral("数据备份"), modes);
    m_backup->setObjectName(QStringLiteral("fradiobtnBackup"));
    m_backup->setAccessibleName(m_backup->text());
    m_restore = new QRadioButton(QStringLiteral("数据恢复"), modes);
    m_restore->setObjectName(QStringLiteral("fradiobtnRestore"));
    m_restore->setAccessibleName(m_restore->text());
    // Backup is the starting mode; the modeChanged call at the end of the constructor sets the
    // captions for it.
    m_backup->setChecked(true);
    auto *modeRow = new QHBoxLayout(modes);
    modeRow->addWidget(m_backup);
    modeRow->addWidget(m_restore);
    modeRow->addStretch();

    m_folder = new QGroupBox(this);
    m_folder->setObjectName(QStringLiteral("fgrpFolder"));
    m_file = forms::lineEdit(QStringLiteral("fedtFileName"), m_folder);
    m_file->setMinimumWidth(320);
    auto *choose = forms::button(QStringLiteral("选择(&S)"), QStringLiteral("fbtnOpenFile"), m_folder);
    auto *fileRow = new QHBoxLayout(m_folder);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(choose);

    auto *okButton = forms::button(QStringLiteral("确定(&O)"), QStringLiteral("fbtnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&C)"), QStringLiteral("fbtnCancel"), this);
    auto *verify = forms::button(QStringLiteral("核对营业汇总(&V)"), QStringLiteral("fbtnVerifySums"), this);
    verify->setToolTip(QStringLiteral("按消费明细重新核对每日营业汇总，不符的日期重新汇总"));
    // Only m_backup's toggled is connected. The two radios share a parent and exclude each other,
    // so any switch toggles m_backup and reaches modeChanged.
    connect(m_backup, &QRadioButton::toggled, this, &Tfrmxt_dataBackup::modeChanged);
    connect(choose, &QPushButton::clicked, this, &Tfrmxt_dataBackup::chooseFile);
    connect(okButton, &QPushButton::clicked, this, &Tfrmxt_dataBackup::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(verify, &QPushButton::clicked, this, &Tfrmxt_dataBackup::verifySums);

    auto *v = new QVBoxLayout(this);
    v->addWidget(modes);
    v->addWidget(m_folder);
    v->addLayout(forms::buttonRow({verify, okButton, cancel}));
    // Called once by hand because setChecked ran before the connection existed.
    modeChanged();
}

void Tfrmxt_dataBackup::modeChanged() {
    const QString caption = m_backup->isChecked() ? QStringLiteral("请选择备份文件的保存路径")
                                                  : QStringLiteral("请选择最新或最近的备份文件(*.dat)");
    m_folder->setTitle(caption);
    m_file->setAccessibleName(caption);
}

void Tfrmxt_dataBackup::chooseFile() {
    // The starting folder is the configured backup folder, trimmed, or appDir/backup when that
    // setting is blank or only spaces.
    const QString dir = m_ctx.settings.backupFolder.trimmed().isEmpty()
                            ? QDir(m_ctx.appDir).filePath(QStringLiteral("backup"))
                            : m_ctx.settings.backupFolder.trimmed();
    QString name;
    if (m_backup->isChecked()) {
        // For backup, the proposed file name is built from today's date on the context clock, with
        // .dat added, inside that folder. Restore opens a picker that starts in the folder.
        name = m_ctx.prompts->saveFile(
            QStringLiteral("数据备份"),
            QDir(dir).filePath(backup::proposedName(m_ctx.clock->now().date()) + QStringLiteral(".dat")),
            QStringLiteral("Data File(*.dat);;All File(*.*)"));
    } else {
        name =
            m_ctx.prompts->openFile(QStringLiteral("数据恢复"), dir, QStringLiteral("Data File(*.dat);;all file(*.*)"));
    }
    // Cancelling the picker gives an empty name and leaves the box unchanged.
    if (name.isEmpty())
        return;
    // Only backup names are completed: "x/day1" becomes "x/day1.dat", while "x/day1.bak" keeps its
    // own suffix. Restore names stay exactly as chosen.
    if (m_backup->isChecked() && QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".dat"); // the save dialog's default extension
    // The box shows native separators; ok turns them back before checking.
    m_file->setText(QDir::toNativeSeparators(name));
}

void Tfrmxt_dataBackup::ok() {
    // The text is trimmed and given Qt separators again, so checkName sees the same form that
    // chooseFile produced.
    const QString file = QDir::fromNativeSeparators(m_file->text().trimmed());
    const bool restoring = m_restore->isChecked();
    const Outcome named = backup::checkName(file, restoring);
    if (!named) {
        outcome::show(m_ctx, this, named);
        return;
    }
    // Only a restore asks for the administrator's password; a backup goes ahead under the current
    // operator.
    if (restoring && !CheckAdmin(m_ctx, this))
        return;
    Outcome o;
    const bool ran = guard::run(m_ctx, windowTitle(), [&] {
        // One Confirm, asking with Yes passed under kTitle, serves both the backup and the wrapper
        // used for restore.
        const Confirm ask = confirmThroughPrompts(m_ctx, Prompts::Button::Yes, kTitle);
        if (!restoring) {
            o = backup::backup(m_ctx, file, ask);
            return;
        }
        // A large file is copied and checked for minutes: progress with 取消 until the question,
        // then again while the data is replaced.
        std::unique_ptr<ProgressReport> progress;
        // The progress window is created lazily on the first report and sized by that call's
        // total. Each later call steps it, and step's result is handed back to restore.
        const auto report = [&](int done, int total) {
            if (!progress)
                progress = m_ctx.prompts->progress(QStringLiteral("正在恢复数据，请稍候..."), total);
            return progress->step(done);
        };
        const Confirm askAfterCheck = [&](const QString &question) {
            // Resetting the pointer ends the first progress window before the question is asked;
            // the next report creates a new one for the replacing phase.
            progress.reset();
            return ask(question);
        };
        o = backup::restore(m_ctx, file, askAfterCheck, report);
    });
    // Nothing is shown, and the window stays open, when guard::run caught a failure or the failure
    // carries no message.
    if (!ran || (!o.ok && o.message.isEmpty()))
        return;
    // The message uses the outcome's own icon, for success and failure alike.
    m_ctx.prompts->message(kTitle, o.icon, o.message);
    if (restoring && o.ok) {
        // The sums kept in the restored data are compared with its lines once, before anyone
        // reads a report from them; days that differ are summed again and named.
        daysummary::Check c;
        // The check reports only when some day differed; a clean check says nothing here.
        if (guard::run(m_ctx, QStringLiteral("核对营业汇总"), [&] { c = daysummary::verifyWithProgress(m_ctx); }) &&
            !c.differing.isEmpty())
            m_ctx.prompts->message(kTitle, Prompts::Icon::Warning, c.text());
    }
    if (restoring) {
        // The data is another now: the window closes and the operator logs in again.
        if (o.value == backup::kRestored) {
            m_restored = true;
            accept();
        }
        return;
    }
    // A backup always closes the window here: accepted on success, rejected on a failure that
    // carried a message.
    if (o.ok)
        accept();
    else
        reject();
}

void Tfrmxt_dataBackup::verifySums() {
    // The window's own permission, asked again here: the button is one more way in.
    if (const Outcome allowed = navigation::permit(m_ctx, backup::kPurview); !allowed) {
        outcome::show(m_ctx, this, allowed);
        return;
    }
    daysummary::Check c;
    if (!guard::run(m_ctx, QStringLiteral("核对营业汇总"), [&] { c = daysummary::verifyWithProgress(m_ctx); }))
        return;
    // An operation-log entry is written only when the check completed or covered at least one day;
    // the text is shown in either case.
    if (c.complete || c.days > 0)
        m_ctx.WriteOpLog(backup::kPurview, oplog::kSuccess, c.text());
    // The icon is a warning when any day differed, otherwise information.
    m_ctx.prompts->message(kTitle, c.differing.isEmpty() ? Prompts::Icon::Information : Prompts::Icon::Warning,
                           c.text());
}

bool ShowDataBackup(AppContext &ctx, QWidget *parent) {
    Tfrmxt_dataBackup w(ctx, parent);
    modal::exec(w);
    // The flag is returned, not exec's result, because a restore ends by accepting and so does a
    // backup.
    return w.restored();
}
