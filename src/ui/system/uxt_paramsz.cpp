// The system parameters window: copies, low balance, backup folder, stock keeping, card passwords.
#include "system/uxt_paramsz.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "app/uxt_checkuser.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "system/sysparams.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QSpinBox *copiesBox(const QString &objectName, QWidget *parent) {
    auto *b = new QSpinBox(parent);
    b->setObjectName(objectName);
    b->setRange(0, 999); // digits only: no sign, no decimals
    return b;
}

// A page whose controls sit at the top, the rest of the page empty.
QWidget *page(QTabWidget *tabs, const QString &caption) {
    auto *w = new QWidget(tabs);
    tabs->addTab(w, caption);
    return w;
}

// The checkbox, created on the dialog, is moved onto the new page; a note goes under it and a
// stretch pushes both to the top.
QWidget *switchPage(QTabWidget *tabs, const QString &caption, QCheckBox *box, const QString &note) {
    QWidget *w = page(tabs, caption);
    box->setParent(w);
    auto *v = new QVBoxLayout(w);
    v->addWidget(box);
    v->addWidget(new QLabel(note, w));
    v->addStretch();
    return w;
}
} // namespace

Tfrmxt_paramsz::Tfrmxt_paramsz(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_pages(new QTabWidget(this)) {
    setObjectName(QStringLiteral("Tfrmxt_paramsz"));
    setWindowTitle(QStringLiteral("参数设置"));
    m_pages->setObjectName(QStringLiteral("pgcParams"));

    // save picks what to write by comparing the current tab index with CopiesPage, LowBalancePage,
    // BackupPage and StockPage, with everything else going to card passwords. The order of the
    // page calls below therefore has to follow those constants.
    QWidget *copies = page(m_pages, QStringLiteral("打印页数设置"));
    m_consumeCopies = copiesBox(QStringLiteral("fedtxfys"), copies);
    m_rechargeCopies = copiesBox(QStringLiteral("fedtczys"), copies);
    auto *cg = new QGridLayout(copies);
    forms::addRow(cg, 0, 0, QStringLiteral("消费时可打印页数:"), m_consumeCopies);
    forms::addRow(cg, 1, 0, QStringLiteral("充值时可打印页数:"), m_rechargeCopies);
    cg->setRowStretch(2, 1);

    QWidget *balance = page(m_pages, QStringLiteral("卡余额不足提醒"));
    m_lowBalance = new QDoubleSpinBox(balance);
    m_lowBalance->setObjectName(QStringLiteral("fedtje"));
    m_lowBalance->setDecimals(2);
    m_lowBalance->setSingleStep(0.5);
    m_lowBalance->setRange(0, 100000); // below 0 goes back to 0 at once
    auto *bg = new QGridLayout(balance);
    forms::addRow(bg, 0, 0, QStringLiteral("卡金额不足多少(元)时提醒:"), m_lowBalance);
    bg->setRowStretch(1, 1);

    QWidget *backup = page(m_pages, QStringLiteral("备份路径设置"));
    m_autoBackup = forms::checkBox(QStringLiteral("启用关闭系统自动备份"), QStringLiteral("chkZDBF"), backup);
    auto *group = new QGroupBox(QStringLiteral("备份数据路径"), backup);
    m_path = forms::lineEdit(QStringLiteral("edtLJ"), group);
    m_path->setAccessibleName(group->title());
    m_selPath = forms::button(QStringLiteral("选取"), QStringLiteral("btnSelPath"), group);
    auto *gh = new QHBoxLayout(group);
    gh->addWidget(m_path, 1);
    gh->addWidget(m_selPath);
    auto *backupLayout = new QVBoxLayout(backup);
    backupLayout->addWidget(m_autoBackup);
    backupLayout->addWidget(group);
    backupLayout->addStretch();
    // Toggling auto backup sets the path box's read-only state, colour and text through
    // applyBackupSwitch.
    connect(m_autoBackup, &QCheckBox::toggled, this, &Tfrmxt_paramsz::applyBackupSwitch);
    connect(m_selPath, &QPushButton::clicked, this, &Tfrmxt_paramsz::selectPath);

    m_stock = forms::checkBox(QStringLiteral("是否启用库存"), QStringLiteral("chkQYKC"), this);
    switchPage(m_pages, QStringLiteral("启用库存"), m_stock, QStringLiteral("提示：选中启用该功能!"));
    m_cardPasswords = forms::checkBox(QStringLiteral("是否启用卡密码"), QStringLiteral("chkKMMGNX"), this);
    switchPage(m_pages, QStringLiteral("启用卡密码"), m_cardPasswords, QStringLiteral("提示：选中启用该功能项!"));

    auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *close = forms::button(QStringLiteral("关闭(&E)"), QStringLiteral("btnClose"), this);
    connect(ok, &QPushButton::clicked, this, &Tfrmxt_paramsz::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_pages);
    v->addLayout(forms::buttonRow({ok, close}));
    setMinimumSize(420, 260);
    forms::enterMovesFocus(this);
}

// load runs on every show, so reopening the window reads the stored values again; a read failure
// goes through guard::run.
void Tfrmxt_paramsz::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    guard::run(m_ctx, windowTitle(), [this] { load(); });
}

void Tfrmxt_paramsz::load() {
    const sysparams::Values v = sysparams::read(m_ctx.database());
    m_consumeCopies->setValue(v.consumeCopies);
    m_rechargeCopies->setValue(v.rechargeCopies);
    // The low balance is kept as a plain decimal string and converted to double for the box.
    m_lowBalance->setValue(v.lowBalance.toPlainString().toDouble());
    // The stored folder is kept apart from the box, because the box is emptied while backup is off
    // and refilled from m_folder when it is turned on.
    m_folder = v.backupFolder;
    {
        // The blocker keeps the toggled connection from firing. applyBackupSwitch is called once
        // by hand below, because setChecked emits nothing when the state is unchanged.
        const QSignalBlocker block(m_autoBackup);
        m_autoBackup->setChecked(v.autoBackup);
    }
    applyBackupSwitch(v.autoBackup);
    m_stock->setChecked(v.stockKeeping);
    m_cardPasswords->setChecked(v.cardPasswords);
}

void Tfrmxt_paramsz::applyBackupSwitch(bool on) {
    m_path->setReadOnly(!on);
    m_path->setStyleSheet(on ? QStringLiteral("QLineEdit { background: white; }")
                             : QStringLiteral("QLineEdit { background: palette(window); }"));
    m_selPath->setEnabled(on);
    // When backup is on, the box shows m_folder, or the default folder under appDir when m_folder
    // is empty. When it is off, the box is emptied, so turning it off and on again shows m_folder
    // again.
    m_path->setText(on ? (m_folder.isEmpty() ? sysparams::defaultBackupFolder(m_ctx.appDir) : m_folder) : QString());
}

// The box's text in the form core reads; a text that is no number is passed on as typed and refused.
QString Tfrmxt_paramsz::balanceText() const {
    // The text is read through the box's own locale and rewritten with two decimals, so "12.5" in
    // a C locale becomes "12.50".
    const QString typed = m_lowBalance->cleanText();
    bool ok = false;
    const double v = m_lowBalance->locale().toDouble(typed, &ok);
    return ok ? QString::number(v, 'f', 2) : typed;
}

void Tfrmxt_paramsz::selectPath() {
    // The box's current text is the starting folder, and the returned text replaces the box's text
    // as it is.
    m_path->setText(m_ctx.prompts->folder(QStringLiteral("选择目录"), m_path->text()));
}

void Tfrmxt_paramsz::save() {
    // Only the tab on show is saved; changes made on other tabs are not written by this click.
    const int current = m_pages->currentIndex();
    // Switching card passwords asks for admin's password, also when admin is logged in.
    if (current == CardPasswordPage && !CheckAdmin(m_ctx, this))
        return;
    Outcome o;
    const bool ran = guard::run(m_ctx, windowTitle(), [&] {
        switch (current) {
        case CopiesPage:
            // The copy counts are passed as the box's clean text, not as numbers.
            o = sysparams::saveCopies(m_ctx, m_consumeCopies->cleanText(), m_rechargeCopies->cleanText());
            break;
        case LowBalancePage:
            o = sysparams::saveLowBalance(m_ctx, balanceText());
            break;
        case BackupPage:
            o = sysparams::saveBackup(m_ctx, m_autoBackup->isChecked(), m_path->text());
            // After a successful save m_folder follows what was saved, so a later toggle shows the
            // saved path. Saving with backup off clears m_folder.
            if (o)
                m_folder = m_autoBackup->isChecked() ? m_path->text() : QString();
            break;
        case StockPage:
            o = sysparams::saveStockKeeping(m_ctx, m_stock->isChecked());
            break;
        default:
            // The default branch covers the card password tab and any other index.
            o = sysparams::saveCardPasswords(m_ctx, m_cardPasswords->isChecked());
            break;
        }
    });
    // The outcome is shown only when guard::run caught no failure; the window stays open either
    // way.
    if (ran)
        outcome::show(m_ctx, this, o);
}
