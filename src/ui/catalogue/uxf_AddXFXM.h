// The item dialog: adds or changes one consumption item with its commission rule.
#pragma once

#include "catalogue/items.h"

#include <QDialog>

class AppContext;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;

// "新增商品" / "修改商品": adds or changes one catalogue item. Accepted after a save.
class Tfrmxf_AddXFXM : public QDialog {
    Q_OBJECT
public:
    // mode is "Add" (key -1) or "Modify" (the item's ConsumeItemID).
    Tfrmxf_AddXFXM(AppContext &ctx, const QString &mode, qint64 key, QWidget *parent = nullptr);

    void save(); // btnOk

private:
    void categoryChosen(int index);
    void commissionToggled(bool on);
    void ruleChosen(int rule);

    AppContext &m_ctx;
    catalogue::ItemMode m_mode;
    qint64 m_key;
    QString m_loadedShortCode;
    QVector<catalogue::CategoryChoice> m_categories;

    QLineEdit *m_name;
    QLineEdit *m_unit;
    QDoubleSpinBox *m_price;
    QLineEdit *m_shortCode;
    QComboBox *m_category;
    QCheckBox *m_service;
    QCheckBox *m_stockTracked;
    QCheckBox *m_commission;
    QRadioButton *m_rule1;
    QDoubleSpinBox *m_value1;
    QRadioButton *m_rule2;
    QDoubleSpinBox *m_value2;
};
