// The gift stock intake dialog: takes a counted quantity of an exchange gift into stock.
#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "礼品入库": takes a counted quantity of an exchange gift into stock.
class Tfrmxf_addLPDepotSL : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxf_addLPDepotSL(AppContext &ctx, QWidget *parent = nullptr);

    void ok(); // btnOk

private:
    void enterInName();

    AppContext &m_ctx;
    QLineEdit *m_name;
    QLineEdit *m_stock;
    QSpinBox *m_qty;
    QPushButton *m_ok;
};
