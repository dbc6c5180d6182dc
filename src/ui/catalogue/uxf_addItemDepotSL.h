// The item stock intake dialog: finds an item and takes a counted quantity into stock.
#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Red text for a negative quantity (a correction), black otherwise.
void showQuantitySign(QSpinBox *box);
QSpinBox *quantityBox(QWidget *parent);

// "商品入库": takes a counted quantity of a stock-tracked item into stock.
class Tfrmxf_addItemDepotSL : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxf_addItemDepotSL(AppContext &ctx, QWidget *parent = nullptr);

    bool lookup(); // btnQuery; true when a stock-tracked item was found
    void ok();     // btnOk

private:
    void clearShown();
    void enterInKey(QLineEdit *edit, const QString &emptyMessage);

    AppContext &m_ctx;
    bool m_found = false;
    qint64 m_key = -1;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QLineEdit *m_stock;
    QLineEdit *m_itemName;
    QLineEdit *m_unit;
    QSpinBox *m_qty;
    QPushButton *m_ok;
};
