// The attendant dialog: adds or changes one attendant.
#include "catalogue/uxt_AddFWY.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "catalogue/attendants.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// m_add is false only when the mode is exactly "Modify". "Add" or any other string opens the
// dialog for adding.
Tfrmxt_AddFWY::Tfrmxt_AddFWY(AppContext &ctx, const QString &mode, const QString &number, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_add(mode != QStringLiteral("Modify")) {
    setObjectName(QStringLiteral("Tfrmxt_AddFWY"));
    setWindowTitle(m_add ? QStringLiteral("新增服务员") : QStringLiteral("修改服务员"));
    m_id = forms::lineEdit(QStringLiteral("fedtID"), this);
    m_id->setMaxLength(10);
    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    m_name->setMaxLength(20);
    m_sex = forms::comboBox(QStringLiteral("fcmbXB"), this);
    // The order matters: load() maps "男" to index 1 and everything else, including no match, to
    // index 0. save() stores the combo's current text.
    m_sex->addItems({QStringLiteral("女"), QStringLiteral("男")});
    m_grade = forms::lineEdit(QStringLiteral("fedtJB"), this);
    m_grade->setMaxLength(20);
    m_idNumber = forms::lineEdit(QStringLiteral("fedtZJH"), this);
    m_idNumber->setMaxLength(20);
    // Only the digits 0-9 can be typed (backspace still edits).
    m_idNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_idNumber));
    m_remark = forms::lineEdit(QStringLiteral("fedtBZ"), this);
    m_remark->setMaxLength(30);

    auto *grid = new QGridLayout;
    forms::addRow(grid, 0, 0, QStringLiteral("服务员编号:"), m_id);
    forms::addRow(grid, 1, 0, QStringLiteral("服务员姓名:"), m_name);
    forms::addRow(grid, 2, 0, QStringLiteral("服务员性别:"), m_sex);
    forms::addRow(grid, 3, 0, QStringLiteral("服务员级别:"), m_grade);
    forms::addRow(grid, 4, 0, QStringLiteral("服务员证件:"), m_idNumber);
    forms::addRow(grid, 5, 0, QStringLiteral("备      注:"), m_remark);
    // Required marks go in column 2, beside row 0 (the number) and row 1 (the name).
    for (int row : {0, 1})
        grid->addWidget(forms::requiredMark(this), row, 2);
    auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("btnCancel"), this);
    connect(ok, &QPushButton::clicked, this, &Tfrmxt_AddFWY::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = forms::buttonRow({ok, cancel});
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 18, 24, 14);
    v->addLayout(grid);
    v->addSpacing(8);
    v->addLayout(buttons);
    setMinimumWidth(340);
    forms::enterMovesFocus(this);

    // load runs in both modes. In add mode, a number that matches an existing attendant still
    // fills the other fields, but m_id stays empty because only modify mode copies the number into
    // it.
    load(number);
    // In modify mode the number is the fixed key: it is shown read-only and cannot take focus, so
    // typing starts at the name.
    if (!m_add) {
        m_id->setText(number);
        m_id->setReadOnly(true);
        m_id->setFocusPolicy(Qt::NoFocus);
        m_name->setFocus();
    }
}

// Fills every field except the number. When attendants::find returns nothing, the text fields are
// cleared and the sex goes back to index 0.
void Tfrmxt_AddFWY::load(const QString &number) {
    const auto a = attendants::find(m_ctx.database(), number);
    if (!a) {
        for (QLineEdit *e : {m_name, m_grade, m_idNumber, m_remark})
            e->clear();
        m_sex->setCurrentIndex(0);
        return;
    }
    m_name->setText(a->fwy);
    m_sex->setCurrentIndex(a->xb == QStringLiteral("男") ? 1 : 0);
    m_grade->setText(a->fwyjb);
    m_idNumber->setText(a->zjhm);
    m_remark->setText(a->bz);
}

// The last Attendant member is always 0 from this dialog. m_add chooses between attendants::add
// and attendants::modify. accept() runs only when outcome::show returns true, which closes the
// dialog as Accepted so the list can reload.
void Tfrmxt_AddFWY::save() {
    const attendants::Attendant a{
        m_id->text(), m_name->text(), m_sex->currentText(), m_grade->text(), m_idNumber->text(), m_remark->text(), 0};
    Outcome o;
    // On a failure the dialog stays open with what was typed.
    if (!guard::run(m_ctx, windowTitle(),
                    [&] { o = m_add ? attendants::add(m_ctx, a) : attendants::modify(m_ctx, a); }))
        return;
    if (outcome::show(m_ctx, this, o))
        accept();
}
