// The quantity dialog of a points exchange.
#include "frontdesk/usel_thspsl.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/forms.h"
#include "common/modal.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The gift name is shown only for reference and cannot be edited; the quantity, starting at 1, is
// the one field the user changes.
Tfrmsel_thspsl::Tfrmsel_thspsl(AppContext &ctx, const QString &giftName, QWidget *parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmsel_thspsl"));
    setWindowTitle(QStringLiteral("兑换商品数量"));

    m_name = forms::lineEdit(QStringLiteral("edtSPMC"), this);
    m_name->setText(giftName);
    m_name->setReadOnly(true);
    m_quantity = new QSpinBox(this);
    m_quantity->setObjectName(QStringLiteral("sedtSL"));
    // Nothing below zero: a negative entry snaps back to 0.
    m_quantity->setRange(0, 999999);
    m_quantity->setValue(1);
    auto *grid = new QGridLayout;
    forms::addRow(grid, 0, 0, QStringLiteral("兑换商品:"), m_name);
    forms::addRow(grid, 1, 0, QStringLiteral("数    量:"), m_quantity);
    // Only the field column stretches when the dialog is widened.
    grid->setColumnStretch(1, 1);

    auto *ok = forms::button(QStringLiteral("确定"), QStringLiteral("btnOK"), this);
    auto *cancel = forms::button(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addLayout(forms::buttonRow({ok, cancel}));
    setMinimumWidth(300);

    connect(ok, &QPushButton::clicked, this, &Tfrmsel_thspsl::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the quantity moves on to 确定.
    forms::enterMovesFocus(this, {{m_quantity}, ok});
    m_quantity->setFocus();
    // The default 1 is selected, so the first keystroke replaces it.
    m_quantity->selectAll();
}

int Tfrmsel_thspsl::quantity() const {
    return m_quantity->value();
}

// interpretText first commits a value still being typed. Because the range floor is 0, the test
// below can only catch 0: a message is shown and focus returns to the quantity with its text
// selected.
void Tfrmsel_thspsl::okClicked() {
    m_quantity->interpretText();
    if (m_quantity->value() <= 0) {
        m_ctx.prompts->info(QStringLiteral("请输入兑换商品数量!"));
        m_quantity->setFocus();
        m_quantity->selectAll();
        return;
    }
    accept();
}

// Through 确定 the dialog accepts only a quantity of at least 1, so 0 here stands for a dialog that
// was not accepted.
int askExchangeQuantity(AppContext &ctx, const QString &giftName, QWidget *parent) {
    Tfrmsel_thspsl dialog(ctx, giftName, parent);
    if (modal::exec(dialog) != QDialog::Accepted)
        return 0;
    return dialog.quantity();
}
