// An amount box of the payment windows: two decimals, steps of 0.50, never negative.
#pragma once

#include "app/money.h"

#include <QAbstractSpinBox>

// The amount is the text itself, read with Money::parse, so what the cashier typed is what is
// paid: no binary fraction ever stands between the keys and the fen.
class MoneyBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit MoneyBox(const QString &objectName, QWidget *parent = nullptr);

    // The amount typed so far (0 while the box is empty or holds only a point).
    Money value() const;
    void setValue(Money amount);
    static Money maximum() { return Money::fromYuan(9999999999LL); }

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

signals:
    void valueChanged();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};
