// The quantity dialog of a points exchange.
#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;
class QSpinBox;

// "兑换商品数量": the gift's name (read-only) and the number of units, from 1; 确定 with 0 units
// says "请输入兑换商品数量!" and stays open.
class Tfrmsel_thspsl : public QDialog {
    Q_OBJECT
public:
    Tfrmsel_thspsl(AppContext &ctx, const QString &giftName, QWidget *parent = nullptr);
    int quantity() const;
    void okClicked();

private:
    AppContext &m_ctx;
    QLineEdit *m_name;
    QSpinBox *m_quantity;
};

// The units asked for, or 0 when the dialog was cancelled.
int askExchangeQuantity(AppContext &ctx, const QString &giftName, QWidget *parent);
