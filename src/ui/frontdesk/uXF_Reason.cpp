// The return dialog: how many units of an ordered line go back, and why.
#include "frontdesk/uXF_Reason.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/outcomeview.h"
#include "frontdesk/consumption.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// m_returnable is kept for confirm's checks and shown in a label. The spin box is not capped at
// it, so a larger quantity can be typed; only consumption::checkReturn refuses it.
TfrmXF_Reason::TfrmXF_Reason(AppContext &ctx, qint64 returnable, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_returnable(returnable) {
    setObjectName(QStringLiteral("TfrmXF_Reason"));
    setWindowTitle(QStringLiteral("原因说明"));

    m_num = new QSpinBox(this);
    m_num->setObjectName(QStringLiteral("fedtNum"));
    // The range starts at 0, so zero can be entered; whether it passes is up to checkReturn.
    m_num->setRange(0, 99999999);
    m_num->setValue(1);
    m_reason = forms::lineEdit(QStringLiteral("edtReason"), this);
    // The reason is limited to 100 characters while it is typed.
    m_reason->setMaxLength(100);
    auto *returnableText = new QLabel(QString::number(returnable), this);
    returnableText->setObjectName(QStringLiteral("lblKTSL"));
    auto *returnableLabel = forms::label(QStringLiteral("可退数量："), nullptr, this);
    // The accessible name joins caption and number. For example, a returnable quantity of 5 gives
    // "可退数量：5", so one widget carries both.
    returnableText->setAccessibleName(QStringLiteral("可退数量：") + returnableText->text());

    auto *ok = forms::button(QStringLiteral("确定"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(returnableLabel, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(returnableText, 0, 1);
    forms::addRow(grid, 1, 0, QStringLiteral("退消数量："), m_num);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 12);
    v->addLayout(grid);
    v->addSpacing(6);
    v->addWidget(forms::label(QStringLiteral("请输入退消费项目的原因："), m_reason, this));
    v->addWidget(m_reason);
    v->addSpacing(6);
    v->addLayout(forms::buttonRow({ok, cancel}));
    setMinimumWidth(360);

    connect(ok, &QPushButton::clicked, this, &TfrmXF_Reason::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter takes the quantity on to the reason, and the reason on to "确定".
    forms::enterMovesFocus(this, {{m_num, m_reason}, ok});
    // Focus starts in the quantity with its text selected, so typing replaces the default 1.
    m_num->setFocus();
    m_num->selectAll();
}

// Widens the spin box's int value to qint64; the ceiling of 99999999 fits in an int.
qint64 TfrmXF_Reason::quantity() const {
    return m_num->value();
}

QString TfrmXF_Reason::reason() const {
    return m_reason->text();
}

// interpretText commits digits still being typed. For example, "3" typed over the 1 and then a
// click on 确定 gives 3, not 1. The returnable quantity, the quantity and the reason then go to
// checkReturn, and the dialog accepts only when outcome::show returns true.
void TfrmXF_Reason::confirm() {
    m_num->interpretText();
    if (outcome::show(m_ctx, this, consumption::checkReturn(m_returnable, quantity(), reason())))
        accept();
}
