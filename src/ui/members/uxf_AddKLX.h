// The card-type dialog: adds or changes one card type.
#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;
class QSpinBox;

// "新增卡类型" (mode "Add", key -1) or "修改卡类型" (mode "Modify" of the type with that key).
class Tfrmxf_AddKLX : public QDialog {
    Q_OBJECT
public:
    Tfrmxf_AddKLX(AppContext &ctx, const QString &mode, qint64 key, QWidget *parent = nullptr);
    void save(); // btnOk

private:
    void load();
    AppContext &m_ctx;
    bool m_add;
    qint64 m_key;
    QString m_loadedName;
    QLineEdit *m_name, *m_remark;
    QSpinBox *m_rebate, *m_days;
};
