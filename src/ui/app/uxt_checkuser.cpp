// The operator check dialogs: administrator password, or an operator with a given permission.
#include "app/uxt_checkuser.h"

#include "app/appcontext.h"
#include "app/login.h"
#include "app/prompts.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

// Builds the form both check dialogs share. Cancel sets m_verified to false before it rejects, so
// verified() reads false whenever the dialog was closed this way.
CheckUserBase::CheckUserBase(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setWindowTitle(QStringLiteral("用户校验"));
    m_id = forms::lineEdit(QStringLiteral("fedtUserID"), this);
    m_pwd = forms::lineEdit(QStringLiteral("fedtUserMM"), this);
    m_pwd->setEchoMode(QLineEdit::Password);
    auto *grid = new QGridLayout;
    forms::addRow(grid, 0, 0, QStringLiteral("操作工号:"), m_id);
    forms::addRow(grid, 1, 0, QStringLiteral("密    码:"), m_pwd);
    auto *okBtn = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("关闭(&E)"), QStringLiteral("btnCancel"), this);
    connect(okBtn, &QPushButton::clicked, this, [this] { ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_verified = false;
        reject();
    });
    // Enter moves from the number to the password and on to the OK button.
    forms::enterMovesFocus(this, {{m_id, m_pwd}, okBtn});
    auto *buttons = forms::buttonRow({okBtn, cancel});
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 20, 24, 16);
    v->addLayout(grid);
    v->addSpacing(10);
    v->addLayout(buttons);
    setMinimumWidth(320);
}

// Each show sets m_verified back to false, so a dialog shown again must be passed again. The
// dialog is then centred on the parent's top-level window, not on the parent widget itself.
void CheckUserBase::showEvent(QShowEvent *e) {
    m_verified = false;
    QDialog::showEvent(e);
    if (parentWidget()) {
        const QRect pr = parentWidget()->window()->geometry();
        move(pr.center() - rect().center());
    }
}

Tfrmxt_checkuser::Tfrmxt_checkuser(AppContext &ctx, QWidget *parent) : CheckUserBase(ctx, parent) {
    setObjectName(QStringLiteral("Tfrmxt_checkuser"));
}

// The check runs inside guard::run; when that returns false, nothing is set and the dialog stays
// open. The id field's enabled state goes along with the text, which is how CheckAdmin's locked
// "admin" field reaches the check. The dialog is accepted only when outcome::show returns true.
void Tfrmxt_checkuser::ok() {
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, windowTitle(),
                    [&] { o = login::checkUser(m_ctx.database(), m_id->text(), m_id->isEnabled(), m_pwd->text()); }))
        return;
    if (outcome::show(m_ctx, this, o)) {
        m_verified = true;
        accept();
    }
}

// Both fields start empty, so the operator must type the number as well as the password.
Tfrmxt_checkuser2::Tfrmxt_checkuser2(AppContext &ctx, int requiredCode, QWidget *parent)
    : CheckUserBase(ctx, parent), m_code(requiredCode) {
    setObjectName(QStringLiteral("Tfrmxt_checkuser2"));
    m_id->clear();
    m_pwd->clear();
}

// Escape sets m_verified to false before it rejects, like the Cancel button.
void Tfrmxt_checkuser2::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        m_verified = false;
        reject();
        return;
    }
    CheckUserBase::keyPressEvent(e);
}

// m_verifiedUser is cleared first, so a failed or aborted attempt leaves it empty. On success it
// takes o.value from the check against m_code.
void Tfrmxt_checkuser2::ok() {
    m_verifiedUser.clear();
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, windowTitle(), [&] {
            o = login::checkUser2(m_ctx.database(), m_id->text(), m_id->isEnabled(), m_pwd->text(), m_code);
        }))
        return;
    if (outcome::show(m_ctx, this, o)) {
        m_verified = true;
        m_verifiedUser = o.value;
        accept();
    }
}

// The id is set to "admin" and disabled, so only the password can be typed. The result is read
// after the modal run, so Cancel, Escape or closing the window gives false.
bool CheckAdmin(AppContext &ctx, QWidget *parent) {
    Tfrmxt_checkuser dlg(ctx, parent);
    dlg.idEdit()->setText(QStringLiteral("admin"));
    dlg.idEdit()->setEnabled(false);
    modal::exec(dlg);
    return dlg.verified();
}
