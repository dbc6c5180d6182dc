// The system initialisation window.
#include "system/uxt_InitData.h"

#include "app/appcontext.h"
#include "app/uxt_checkuser.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "system/backup.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

Tfrmxt_InitData::Tfrmxt_InitData(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmxt_InitData"));
    setWindowTitle(QStringLiteral("系统初始化"));

    auto *noteBox = new QGroupBox(QStringLiteral("重要说明"), this);
    auto *note = new QLabel(QStringLiteral("系统初始化后,所有数据将被删除,系统将会重置到初始化状态。"), noteBox);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    (new QVBoxLayout(noteBox))->addWidget(note);

    auto *pwdBox = new QGroupBox(QStringLiteral("前台操作员qt001的新密码"), this);
    m_pwd1 = forms::lineEdit(QStringLiteral("edtPwd1"), pwdBox);
    m_pwd2 = forms::lineEdit(QStringLiteral("edtPwd2"), pwdBox);
    for (QLineEdit *e : {m_pwd1, m_pwd2})
        e->setEchoMode(QLineEdit::Password);
    auto *grid = new QGridLayout(pwdBox);
    forms::addRow(grid, 0, 0, QStringLiteral("新 密 码："), m_pwd1);
    forms::addRow(grid, 1, 0, QStringLiteral("确认密码："), m_pwd2);

    auto *progressBox = new QGroupBox(QStringLiteral("处理进程"), this);
    m_progress = new QProgressBar(progressBox);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setAccessibleName(QStringLiteral("处理进程"));
    // The bar runs in percent, from 0 to 100, and is fed by the progress callback in ok.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    (new QVBoxLayout(progressBox))->addWidget(m_progress);

    auto *okButton = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("btnCancel"), this);
    connect(okButton, &QPushButton::clicked, this, &Tfrmxt_InitData::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *v = new QVBoxLayout(this);
    v->addWidget(noteBox);
    v->addWidget(pwdBox);
    v->addWidget(progressBox);
    v->addLayout(forms::buttonRow({okButton, cancel}));
    resize(420, sizeHint().height());
}

void Tfrmxt_InitData::ok() {
    // The password is looked at before the administrator is asked for his.
    const Outcome typed = backup::checkNewPassword(m_pwd1->text(), m_pwd2->text());
    // A failed password check is shown, and the administrator is then never asked for his
    // password.
    if (!typed) {
        outcome::show(m_ctx, this, typed);
        return;
    }
    // If the admin check fails, nothing has been deleted yet.
    if (!CheckAdmin(m_ctx, this))
        return;
    Outcome o;
    const bool ran = guard::run(m_ctx, windowTitle(), [&] {
        // initialise gets both passwords again and two callbacks: one asks its questions through
        // the prompts with Yes passed, the other reports progress.
        o = backup::initialise(
            m_ctx, m_pwd1->text(), m_pwd2->text(),
            [this](const QString &q) {
                return m_ctx.prompts->question(QStringLiteral("提示"), Prompts::Icon::Question, q,
                                               Prompts::Button::Yes);
            },
            [this](int done, int total) {
                // done/total is scaled to percent in integer arithmetic: 3 of 8 gives 300/8 = 37.
                // A total of 0 shows 0 rather than dividing by zero. repaint paints at once,
                // unlike update, so the bar moves during the call.
                m_progress->setValue(total > 0 ? done * 100 / total : 0);
                m_progress->repaint();
            });
    });
    if (!ran)
        return;
    // A failure that carries no message ends quietly, with the dialog still open.
    if (!o.ok && o.message.isEmpty())
        return;
    outcome::show(m_ctx, this, o);
    // On success m_done is set for ShowInitData and the window closes; on failure the bar is reset
    // so a retry starts from 0.
    if (o.ok) {
        m_done = true;
        accept();
    } else {
        m_progress->setValue(0);
    }
}

bool ShowInitData(AppContext &ctx, QWidget *parent) {
    Tfrmxt_InitData w(ctx, parent);
    modal::exec(w);
    // The result is the flag, not exec's result, since only a successful ok sets it.
    return w.initialised();
}
