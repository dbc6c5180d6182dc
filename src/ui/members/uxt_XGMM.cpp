// The password dialog: a card's password ("VIPMM") or the logged-in operator's own ("YHMM").
#include "members/uxt_XGMM.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "members/cardpasswords.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
QLineEdit *passwordBox(const QString &objectName, QWidget *parent) {
    QLineEdit *e = forms::lineEdit(objectName, parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}
} // namespace

// Any mode other than "YHMM", "VIPMM" included, opens the card form: a free number box and the
// card captions.
Tfrmxt_XGMM::Tfrmxt_XGMM(AppContext &ctx, const QString &mode, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_card(mode != QStringLiteral("YHMM")) {
    setObjectName(QStringLiteral("Tfrmxt_XGMM"));
    setWindowTitle(m_card ? QStringLiteral("修改卡密码") : QStringLiteral("修改用户密码"));
    // The number box takes the card number in card mode and only shows the operator id otherwise;
    // its object name is the same in both.
    m_no = forms::lineEdit(QStringLiteral("fedtNo"), this);
    m_old = passwordBox(QStringLiteral("fedtOldMM"), this);
    m_new = passwordBox(QStringLiteral("fedtNewMM"), this);
    m_confirm = passwordBox(QStringLiteral("fedtOkMM"), this);
    if (m_card) {
        m_no->setMaxLength(30);
        // Only the digits 0-9 can be typed (backspace still edits).
        m_no->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_no));
    } else {
        // Only the logged-in operator's own password can be changed here.
        m_no->setText(ctx.operatorId);
        // The box only shows the operator number: the operator branch of save passes the old, new
        // and confirming passwords but not this text.
        m_no->setEnabled(false);
    }

    auto *grid = new QGridLayout;
    forms::addRow(grid, 0, 0, m_card ? QStringLiteral("卡      号:") : QStringLiteral("操作员工号:"), m_no);
    forms::addRow(grid, 1, 0, QStringLiteral("输入旧密码:"), m_old);
    forms::addRow(grid, 2, 0, QStringLiteral("输入新密码:"), m_new);
    forms::addRow(grid, 3, 0, QStringLiteral("确认新密码:"), m_confirm);
    auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("btnCancel"), this);
    connect(ok, &QPushButton::clicked, this, &Tfrmxt_XGMM::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 18, 24, 14);
    v->addLayout(grid);
    v->addSpacing(8);
    v->addLayout(forms::buttonRow({ok, cancel}));
    setMinimumWidth(340);
    forms::enterMovesFocus(this);
    (m_card ? m_no : m_old)->setFocus();
}

// Runs the change under guard::run; when that reports the call did not complete, nothing more is
// shown and the dialog stays open. Otherwise the outcome is shown, and the dialog is accepted only
// when outcome::show returns true, so a refused change leaves the boxes for another try.
void Tfrmxt_XGMM::save() {
    Outcome o;
    const bool ran = guard::run(m_ctx, windowTitle(), [&] {
        o = m_card ? cardpasswords::changeCardPassword(m_ctx, m_no->text(), m_old->text(), m_new->text(),
                                                       m_confirm->text())
                   : cardpasswords::changeOperatorPassword(m_ctx, m_old->text(), m_new->text(), m_confirm->text());
    });
    if (ran && outcome::show(m_ctx, this, o))
        accept();
}

// The dialog lives on the stack for the modal call only; its result is whatever modal::exec
// returns.
int ShowPasswordDialog(AppContext &ctx, const QString &mode, QWidget *parent) {
    Tfrmxt_XGMM dlg(ctx, mode, parent);
    return modal::exec(dlg);
}
