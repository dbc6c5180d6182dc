// The login dialog: the operator picks an account and types the password.
#include "app/uK_YHDL.h"

#include "app/appcontext.h"
#include "app/login.h"
#include "app/prompts.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TfrmK_YHDL::TfrmK_YHDL(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmK_YHDL"));
    setWindowTitle(QStringLiteral("系统登录"));
    // With no frame there is no title bar; the dialog closes only through its two buttons, the
    // Enter path below, or QDialog's Escape handling, which rejects.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(420, 260);

    auto *frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("loginFrame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto *title = new QLabel(QStringLiteral("系统登录"), frame);
    title->setObjectName(QStringLiteral("loginTitle"));
    title->setAlignment(Qt::AlignCenter);
    auto *product = new QLabel(QStringLiteral("Tarvel洗浴管理软件"), frame);
    product->setObjectName(QStringLiteral("loginProduct"));
    product->setAlignment(Qt::AlignCenter);

    m_account = forms::comboBox(QStringLiteral("comboUserID"), frame);
    // The box is editable, so a name that is not in the list can be typed; confirm always sends
    // currentText.
    m_account->setEditable(true);
    m_password = forms::lineEdit(QStringLiteral("fedtKL"), frame);
    m_password->setEchoMode(QLineEdit::Password);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(12);
    forms::addRow(grid, 0, 0, QStringLiteral("帐号:"), m_account);
    forms::addRow(grid, 1, 0, QStringLiteral("密码:"), m_password);

    auto *ok = forms::button(QStringLiteral("登录(&A)"), QStringLiteral("ImgOk"), frame);
    auto *exit = forms::button(QStringLiteral("退出(&C)"), QStringLiteral("ImgExit"), frame);
    ok->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    exit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    connect(ok, &QPushButton::clicked, this, &TfrmK_YHDL::confirm);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addSpacing(16);
    buttons->addWidget(exit);
    buttons->addStretch();

    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(36, 18, 36, 22);
    v->addWidget(title);
    v->addWidget(product);
    v->addSpacing(8);
    v->addLayout(grid);
    v->addSpacing(8);
    v->addLayout(buttons);

    // Enter moves from the account to the password, and there logs in.
    forms::enterMovesFocus(this, {{m_account, m_password}, nullptr, [this] {
                                      // Enter on an empty account shows a prompt and makes no
                                      // login attempt. The login button skips this check and
                                      // leaves an empty name to login::confirm.
                                      if (m_account->currentText().isEmpty())
                                          m_ctx.prompts->info(QStringLiteral("请选择操作员!"));
                                      else
                                          confirm();
                                  }});
}

// The account list is read again each time the dialog is shown. If the read throws, guard::run
// reports it and the box stays empty, so setCurrentIndex(0) selects nothing. Focus goes to the
// password because the first account is preselected.
void TfrmK_YHDL::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    m_account->clear();
    guard::run(m_ctx, QStringLiteral("读取操作员"),
               [this] { m_account->addItems(login::accountList(m_ctx.database())); });
    m_account->setCurrentIndex(0);
    m_password->setFocus();
}

void TfrmK_YHDL::confirm() {
    // If guard::run reports a failure, the function returns before o is read, so the declined
    // start value is never shown.
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, QStringLiteral("登录"),
                    [&] { o = login::confirm(m_ctx, m_account->currentText(), m_password->text()); }))
        return;
    // The dialog is accepted only when the outcome is shown as a success; otherwise it stays open
    // for another try.
    if (outcome::show(m_ctx, this, o))
        accept();
}

// The dialog lives on the stack for the call, and only an Accepted result counts as a login.
bool ShowLogin(AppContext &ctx, QWidget *parent) {
    TfrmK_YHDL dlg(ctx, parent);
    return modal::exec(dlg) == QDialog::Accepted;
}
