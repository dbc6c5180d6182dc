// The points-rules window: how much consumption earns one point.
#include "members/uxf_jfgl.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "members/cardtypes.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Amounts run from 0 to 100000 with two decimals, stepping by 0.5 and shown with a ￥ prefix.
QDoubleSpinBox *amountBox(const QString &objectName, QWidget *parent) {
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(objectName);
    b->setDecimals(2);
    b->setRange(0, 100000);
    b->setSingleStep(0.5);
    b->setPrefix(QStringLiteral("￥"));
    b->setAlignment(Qt::AlignRight);
    return b;
}

// The box holds two decimals: its amount is read from its text, never from its binary value.
Money boxMoney(const QDoubleSpinBox *b) {
    // The value is rounded to two decimals first, so 12.3 becomes "12.30" and then Money 12.30.
    // Text that does not parse gives a default Money.
    return Money::parse(QString::number(b->value(), 'f', 2)).value_or(Money());
}

// Money goes to the box through its plain text form and then to a double, the reverse of boxMoney.
double boxValue(Money m) {
    return m.toPlainString().toDouble();
}
} // namespace

Tfrmxf_jfgl::Tfrmxf_jfgl(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmxf_jfgl"));
    setWindowTitle(QStringLiteral("积分规则"));
    m_baseScore = amountBox(QStringLiteral("fedtBaseScore"), this);
    // Kept and saved with the base score; nothing on this window shows them.
    m_scorePrice = amountBox(QStringLiteral("fedtScorePrice"), this);
    m_scorePrice->hide();
    m_valveScore = new QSpinBox(this);
    m_valveScore->setObjectName(QStringLiteral("fedtValveScore"));
    m_valveScore->setRange(0, 1000000);
    m_valveScore->hide();
    // The default rules are shown before anything is read, so if the read fails the boxes hold
    // PointsRules' defaults.
    const cardtypes::PointsRules defaults;
    m_baseScore->setValue(boxValue(defaults.baseScore));
    m_scorePrice->setValue(boxValue(defaults.scorePrice));
    m_valveScore->setValue(defaults.valveScore);

    auto *question = new QLabel(QStringLiteral("消费每超过多钱后，可以积1分？"), this);
    // The question doubles as the box's buddy and as its accessible name, since the box has no
    // label of its own.
    question->setBuddy(m_baseScore);
    m_baseScore->setAccessibleName(question->text());
    auto *ok = forms::button(QStringLiteral("确定(&O)"), QStringLiteral("btnOk"), this);
    connect(ok, &QPushButton::clicked, this, &Tfrmxf_jfgl::save);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(24, 18, 24, 14);
    v->addWidget(question);
    v->addWidget(m_baseScore);
    v->addSpacing(8);
    v->addLayout(forms::buttonRow({ok}));
    setMinimumWidth(320);
    // Enter in the base score moves on to 确定(&O).
    forms::enterMovesFocus(this, {{m_baseScore}, ok});
}

// The rules are read again on every show, not once, so a reopened dialog shows what is stored now.
// Selecting all lets a typed amount replace the old one.
void Tfrmxf_jfgl::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    guard::run(m_ctx, windowTitle(), [this] { load(); });
    m_baseScore->setFocus();
    m_baseScore->selectAll();
}

void Tfrmxf_jfgl::load() {
    const cardtypes::PointsRules r = cardtypes::loadPointsRules(m_ctx.database());
    m_baseScore->setValue(boxValue(r.baseScore));
    m_scorePrice->setValue(boxValue(r.scorePrice));
    m_valveScore->setValue(r.valveScore);
}

// The hidden values are written back as they were loaded, so saving the base score never changes
// them. The dialog closes only when outcome::show returns true.
void Tfrmxf_jfgl::save() {
    cardtypes::PointsRules r;
    r.baseScore = boxMoney(m_baseScore);
    r.scorePrice = boxMoney(m_scorePrice);
    r.valveScore = m_valveScore->value();
    Outcome o;
    if (!guard::run(m_ctx, windowTitle(), [&] { o = cardtypes::savePointsRules(m_ctx, r); }))
        return;
    if (outcome::show(m_ctx, this, o))
        accept();
}
