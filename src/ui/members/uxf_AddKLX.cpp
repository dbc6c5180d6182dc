// The card-type dialog: adds or changes one card type.
#include "members/uxf_AddKLX.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "members/cardtypes.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Every count box starts at 0, so no negative rebate or day count can be entered.
QSpinBox *spinBox(const QString &objectName, int max, QWidget *parent) {
    auto *b = new QSpinBox(parent);
    b->setObjectName(objectName);
    b->setRange(0, max);
    b->setAlignment(Qt::AlignRight);
    return b;
}

QLabel *hint(const QString &text, QWidget *parent) {
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #1F4E9A;"));
    return l;
}
} // namespace

// Any mode other than exactly "Modify", the empty string included, opens the dialog in add mode,
// and the key is then never used for reading.
Tfrmxf_AddKLX::Tfrmxf_AddKLX(AppContext &ctx, const QString &mode, qint64 key, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_add(mode != QStringLiteral("Modify")), m_key(key) {
    setObjectName(QStringLiteral("Tfrmxf_AddKLX"));
    setWindowTitle(m_add ? QStringLiteral("新增卡类型") : QStringLiteral("修改卡类型"));
    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    m_name->setMaxLength(20);
    // The rebate is a percentage from 0 to 100. Per the hint, 80 means eighty percent of the price
    // and 100 means no discount.
    m_rebate = spinBox(QStringLiteral("fedtZK"), 100, this);
    // The validity is in days, up to 999999. Per the hint, 0 means the card type never expires.
    m_days = spinBox(QStringLiteral("fedtXE"), 999999, this);
    m_remark = forms::lineEdit(QStringLiteral("fedtTypeBZ"), this);
    m_remark->setMaxLength(50);

    auto *grid = new QGridLayout;
    forms::addRow(grid, 0, 0, QStringLiteral("卡类型名:"), m_name);
    grid->addWidget(forms::requiredMark(this), 0, 2);
    forms::addRow(grid, 1, 0, QStringLiteral("卡折扣率:"), m_rebate);
    grid->addWidget(hint(QStringLiteral("(80代表八折,100表示不打折)"), this), 1, 2);
    forms::addRow(grid, 2, 0, QStringLiteral("有效期(天):"), m_days);
    grid->addWidget(hint(QStringLiteral("(0代表永久有效,其它表示有效天数)"), this), 2, 2);
    forms::addRow(grid, 3, 0, QStringLiteral("备     注:"), m_remark);
    auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("btnCancel"), this);
    connect(ok, &QPushButton::clicked, this, &Tfrmxf_AddKLX::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 18, 24, 14);
    v->addLayout(grid);
    v->addSpacing(8);
    v->addLayout(forms::buttonRow({ok, cancel}));
    setMinimumWidth(420);
    forms::enterMovesFocus(this);

    // A failed read is reported by guard::run, and the dialog still opens with whatever load had
    // set.
    guard::run(m_ctx, windowTitle(), [this] { load(); });
    m_name->setFocus();
}

void Tfrmxf_AddKLX::load() {
    // Add mode never touches the database. A modify key that finds no type shows a
    // default-constructed CardType, just as add mode does.
    const auto t = m_add ? std::nullopt : cardtypes::find(m_ctx.database(), m_key);
    const cardtypes::CardType shown = t.value_or(cardtypes::CardType{});
    m_name->setText(shown.name);
    m_rebate->setValue(shown.rebate);
    m_days->setValue(shown.days);
    m_remark->setText(shown.remark);
    // The name as loaded goes to cardtypes::save alongside the edited one.
    m_loadedName = shown.name;
}

void Tfrmxf_AddKLX::save() {
    cardtypes::CardType t;
    // -1 marks a new type; modify keeps the key the dialog was opened with.
    t.key = m_add ? -1 : m_key;
    t.name = m_name->text();
    t.rebate = m_rebate->value();
    t.days = m_days->value();
    t.remark = m_remark->text();
    Outcome o;
    // On a failure the dialog stays open with what was typed.
    if (!guard::run(m_ctx, windowTitle(), [&] { o = cardtypes::save(m_ctx, t, m_loadedName); }))
        return;
    // The dialog closes only when outcome::show returns true; otherwise it stays open with the
    // typed values.
    if (outcome::show(m_ctx, this, o))
        accept();
}
