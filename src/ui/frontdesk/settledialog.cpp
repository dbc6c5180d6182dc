// What the three settlement dialogs besides payment share: the bill they settle and 确认/取消.
#include "frontdesk/settledialog.h"

#include "app/appcontext.h"
#include "app/uxt_checkuser.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Makes the value label and gives it the trimmed caption as its accessible description, so the
// value is announced together with what it is.
QLabel *shown(const QString &objectName, const QString &caption, const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setAccessibleDescription(caption.trimmed());
    return l;
}
} // namespace

SettleDialog::SettleDialog(AppContext &ctx, const checkout::Group &group, const QString &objectName,
                           const QString &title, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_group(group) {
    setObjectName(objectName);
    setWindowTitle(title);
    auto *head = new QGridLayout;
    // Each row holds the value label's object name, its caption and its text. The loop puts the
    // caption in column 0 and the value in column 1, and only column 1 stretches.
    const std::tuple<const char *, QString, QString> rows[] = {
        {"lblZDH", QStringLiteral("账 单 号: "), group.mainBill},
        {"lblKDSJ", QStringLiteral("开单时间: "), group.openedAt},
        {"lblXFJE", QStringLiteral("消费金额: "), group.consumption.toString()},
    };
    int row = 0;
    for (const auto &[name, caption, text] : rows) {
        head->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        head->addWidget(shown(QString::fromLatin1(name), caption, text, this), row, 1);
        ++row;
    }
    head->setColumnStretch(1, 1);
    // Left empty here; the derived dialogs add their own rows through fields().
    m_fields = new QGridLayout;
    m_ok = forms::button(QStringLiteral("确认"), QStringLiteral("btnOK"), this);
    m_cancel = forms::button(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);
    connect(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 14);
    v->addLayout(head);
    v->addSpacing(8);
    v->addLayout(m_fields);
    v->addSpacing(10);
    v->addLayout(forms::buttonRow({m_ok, m_cancel}));
    setMinimumWidth(400);
}

void SettleDialog::settle(const QString &what, const std::function<Outcome()> &op) {
    // o starts as declined. When the guard reports failure, the dialog stays open and nothing more
    // is shown. A refused outcome is shown and the dialog also stays open; only a successful
    // outcome accepts.
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, what, [&] { o = op(); }))
        return;
    if (!o.ok) {
        outcome::show(m_ctx, this, o);
        return;
    }
    accept();
}

SupervisedDialog::SupervisedDialog(AppContext &ctx, const checkout::Group &group, const QString &objectName,
                                   const QString &title, const QString &noteCaption, int permission, QWidget *parent)
    : SettleDialog(ctx, group, objectName, title, parent), m_permission(permission) {
    auto *zg = forms::lineEdit(QStringLiteral("edtZG"), this);
    // The supervisor box is filled only by verify(); ClickFocus keeps Tab from stopping in it.
    zg->setReadOnly(true);
    zg->setFocusPolicy(Qt::ClickFocus);
    auto *note = forms::lineEdit(QStringLiteral("edtMDSM"), this);
    note->setMaxLength(30);
    auto *yz = forms::button(QStringLiteral("验证"), QStringLiteral("btnYZ"), this);
    forms::addRow(fields(), 0, 0, QStringLiteral("主管验证: "), zg);
    fields()->addWidget(yz, 0, 2);
    forms::addRow(fields(), 1, 0, noteCaption, note);
    fields()->setColumnStretch(1, 1);
    connect(yz, &QPushButton::clicked, this, &SupervisedDialog::verify);
    forms::enterMovesFocus(this);
    // Tab goes from 验证 to the note and then to 确认.
    setTabOrder(yz, note);
    setTabOrder(note, m_ok);
    yz->setFocus();
}

void SupervisedDialog::verify() {
    Tfrmxt_checkuser2 prompt(m_ctx, m_permission, this);
    modal::exec(prompt);
    // The boxes are found by the object names given in the constructor, so those names must stay
    // in step.
    auto *zg = findChild<QLineEdit *>(QStringLiteral("edtZG"));
    // Each verification replaces the last one: a failed attempt clears both the flag and the shown
    // name.
    m_verified = prompt.verified();
    zg->setText(m_verified ? prompt.verifiedUser() : QString());
    // Focus moves on to the note only after a successful verification.
    if (m_verified)
        findChild<QLineEdit *>(QStringLiteral("edtMDSM"))->setFocus();
}

QString SupervisedDialog::supervisor() const {
    // Empty while unverified, whatever the box holds.
    return m_verified ? findChild<QLineEdit *>(QStringLiteral("edtZG"))->text() : QString();
}

QString SupervisedDialog::note() const {
    return findChild<QLineEdit *>(QStringLiteral("edtMDSM"))->text();
}
