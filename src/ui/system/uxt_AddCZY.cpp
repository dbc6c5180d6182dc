// The operator dialog: adds or changes one operator.
#include "system/uxt_AddCZY.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "system/operators.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

Tfrmxt_AddCZY::Tfrmxt_AddCZY(AppContext &ctx, const QString &mode, const QString &userId, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_add(mode != QStringLiteral("Modify")) {
    setObjectName(QStringLiteral("Tfrmxt_AddCZY"));
    setWindowTitle(m_add ? QStringLiteral("新增操作员") : QStringLiteral("修改操作员"));
    m_id = forms::lineEdit(QStringLiteral("fedtID"), this);
    m_id->setMaxLength(6);
    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    m_name->setMaxLength(20);
    m_pwd = forms::lineEdit(QStringLiteral("fedtMM"), this);
    m_pwd->setEchoMode(QLineEdit::Password);
    m_okPwd = forms::lineEdit(QStringLiteral("fedtOKMM"), this);
    m_okPwd->setEchoMode(QLineEdit::Password);
    // Typing into a box that still holds the marker replaces the marker, never extends it.
    for (QLineEdit *box : {m_pwd, m_okPwd})
        connect(box, &QLineEdit::textEdited, box, [box](const QString &text) {
            // The marker is fetched again on each edit and compared with the whole new text of the
            // box.
            const QString marker = operators::unchangedMarker();
            // When the edited text holds the whole marker plus typed characters before or after
            // it, the marker is stripped and only the typed characters stay, so the new password
            // never carries the marker inside it.
            if (text != marker && text.contains(marker))
                box->setText(QString(text).remove(marker));
            else if (marker.startsWith(text) && text.size() < marker.size())
                box->clear(); // a backspace into the marker empties the box
        });
    m_type = forms::comboBox(QStringLiteral("fcomboLX"), this);
    // The combo index doubles as the stored type: index 0 is type 0 and index 1 is type 1, and
    // both load and save rely on this order.
    m_type->addItems({operators::typeText(0), operators::typeText(1)});
    m_tele = forms::lineEdit(QStringLiteral("fedtUserTele"), this);
    m_tele->setMaxLength(20);
    // Only digits and "-" can be typed (backspace still edits).
    m_tele->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), m_tele));
    m_remark = forms::lineEdit(QStringLiteral("fedtUserBZ"), this);
    m_remark->setMaxLength(50);

    auto *grid = new QGridLayout;
    forms::addRow(grid, 0, 0, QStringLiteral("操作员工号:"), m_id);
    forms::addRow(grid, 1, 0, QStringLiteral("操作员姓名:"), m_name);
    forms::addRow(grid, 2, 0, QStringLiteral("操作员密码:"), m_pwd);
    forms::addRow(grid, 3, 0, QStringLiteral("确认密码:"), m_okPwd);
    forms::addRow(grid, 4, 0, QStringLiteral("操作员类型:"), m_type);
    forms::addRow(grid, 5, 0, QStringLiteral("联系电话:"), m_tele);
    forms::addRow(grid, 6, 0, QStringLiteral("备    注:"), m_remark);
    // Only rows 0 and 1, the id and the name, get the required mark in column 2.
    for (int row : {0, 1})
        grid->addWidget(forms::requiredMark(this), row, 2);
    m_ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("btnCancel"), this);
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxt_AddCZY::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 18, 24, 14);
    v->addLayout(grid);
    v->addSpacing(8);
    v->addLayout(forms::buttonRow({m_ok, cancel}));
    setMinimumWidth(340);
    forms::enterMovesFocus(this);

    // In modify mode the id is filled in and locked, so save always works on the operator the
    // dialog was opened for.
    if (!m_add) {
        m_id->setText(userId);
        m_id->setEnabled(false);
    }
    // guard::run returns false on a failure, which save uses; here that result is ignored and the
    // dialog opens with whatever load managed to fill in.
    guard::run(m_ctx, windowTitle(), [&] { load(userId); });
}

void Tfrmxt_AddCZY::load(const QString &userId) {
    // In add mode the lookup is skipped, and a modify id that is not found also yields no
    // operator; both fall into the empty form below.
    const auto op = m_add ? std::nullopt : operators::find(m_ctx.database(), userId);
    if (!op) {
        for (QLineEdit *e : {m_name, m_pwd, m_okPwd, m_tele, m_remark})
            e->clear();
        m_type->setCurrentIndex(0);
        return;
    }
    m_name->setText(op->name);
    // Both boxes get the marker rather than any stored password, so passing them back unchanged to
    // modify keeps the old one.
    m_pwd->setText(operators::unchangedMarker());
    m_okPwd->setText(operators::unchangedMarker());
    // Any stored type other than 1 shows as index 0.
    m_type->setCurrentIndex(op->type == 1 ? 1 : 0);
    m_tele->setText(op->tele);
    m_remark->setText(op->bz);
    m_name->setFocus();
    // The admin account, matched ignoring case, is shown, but name, type, phone and the OK button
    // are disabled, so nothing about it can be saved from here.
    if (op->id.compare(operators::kAdmin, Qt::CaseInsensitive) == 0) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_name, m_type, m_tele, m_ok})
            w->setEnabled(false);
        m_ctx.prompts->message(QStringLiteral("提示"), Prompts::Icon::Information,
                               QStringLiteral("超级管理员不能修改!"));
    }
}

void Tfrmxt_AddCZY::save() {
    // The type is the combo index, in the item order set up in the constructor.
    operators::Operator op{m_id->text(), m_name->text(), m_type->currentIndex(), m_tele->text(), m_remark->text()};
    Outcome o;
    // On a failure the dialog stays open with what was typed.
    if (!guard::run(m_ctx, windowTitle(), [&] {
            // add and modify both get the two password texts as typed, marker included; the dialog
            // itself never compares them.
            o = m_add ? operators::add(m_ctx, op, m_pwd->text(), m_okPwd->text())
                      : operators::modify(m_ctx, op, m_pwd->text(), m_okPwd->text());
        }))
        return;
    // The dialog closes as Accepted only when outcome::show returns true; otherwise it stays open
    // for correction.
    if (outcome::show(m_ctx, this, o))
        accept();
}

int ShowOperatorDialog(AppContext &ctx, const QString &mode, const QString &userId, QWidget *parent) {
    // The caller compares this result with QDialog::Accepted to decide whether to reload.
    Tfrmxt_AddCZY dlg(ctx, mode, userId, parent);
    return modal::exec(dlg);
}
