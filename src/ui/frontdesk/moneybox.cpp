/*
 * A spin box whose value is only its text. value() parses the line edit, setValue writes a clamped
 * amount back as text, and every text change, whether typed or set, emits valueChanged. validate
 * and the key filter keep the text to digits and an optional point with two decimals; fixup and
 * focus-out turn it into a formatted amount.
 */
#include "frontdesk/moneybox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {
// Each step is 50 fen, so one arrow press changes the amount by 0.50.
const Money kStep = Money::fromFen(50);

// Up to ten whole digits (the box's maximum is 9999999999) and two decimals.
const QRegularExpression &amountPattern() {
    static const QRegularExpression re(QStringLiteral("^[0-9]{0,10}(\\.[0-9]{0,2})?$"));
    return re;
}
} // namespace

MoneyBox::MoneyBox(const QString &objectName, QWidget *parent) : QAbstractSpinBox(parent) {
    setObjectName(objectName);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    lineEdit()->setText(Money().toString());
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] { emit valueChanged(); });
}

Money MoneyBox::value() const {
    QString t = text().trimmed();
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (t.isEmpty())
        return Money();
    const std::optional<Money> m = Money::parse(t);
    // Text that Money::parse rejects, or a negative amount, reads as 0.
    return m && !m->isNegative() ? *m : Money();
}

void MoneyBox::setValue(Money amount) {
    if (amount.isNegative())
        amount = Money();
    if (amount > maximum())
        amount = maximum();
    const QString t = amount.toString();
    // Only text that differs is written, which avoids a needless textChanged and valueChanged.
    if (lineEdit()->text() != t)
        lineEdit()->setText(t);
}

void MoneyBox::stepBy(int steps) {
    // A step below zero is clamped by setValue: 0.30 stepped down once gives -0.20, which becomes
    // 0.
    Money next = value() + kStep.times(steps);
    setValue(next);
    selectAll();
}

QAbstractSpinBox::StepEnabled MoneyBox::stepEnabled() const {
    if (isReadOnly())
        return StepNone;
    StepEnabled e = StepNone;
    if (value() > Money())
        e |= StepDownEnabled;
    if (value() < maximum())
        e |= StepUpEnabled;
    return e;
}

QValidator::State MoneyBox::validate(QString &input, int &) const {
    const QString t = input.trimmed();
    if (!amountPattern().match(t).hasMatch())
        return QValidator::Invalid;
    // Empty text and a bare point may still grow into an amount, so they are Intermediate; "12."
    // already matches the pattern and is Acceptable.
    if (t.isEmpty() || t == QStringLiteral("."))
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

void MoneyBox::fixup(QString &input) const {
    QString t = input.trimmed();
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    const std::optional<Money> m = t.isEmpty() ? std::optional<Money>(Money()) : Money::parse(t);
    input = (m ? *m : Money()).toString();
}

void MoneyBox::keyPressEvent(QKeyEvent *e) {
    // Amounts are never negative: the minus key does nothing here.
    if (e->key() == Qt::Key_Minus || e->text() == QStringLiteral("-")) {
        e->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(e);
}

void MoneyBox::focusOutEvent(QFocusEvent *e) {
    // What was typed is shown as the amount it is ("12.5" becomes "12.50").
    setValue(value());
    QAbstractSpinBox::focusOutEvent(e);
}
