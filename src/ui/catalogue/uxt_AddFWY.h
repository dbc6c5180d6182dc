// The attendant dialog: adds or changes one attendant.
#pragma once

#include <QDialog>

class AppContext;
class QComboBox;
class QLineEdit;

// "服务员": adds an attendant (mode "Add") or changes one (mode "Modify", number fixed).
class Tfrmxt_AddFWY : public QDialog {
    Q_OBJECT
public:
    Tfrmxt_AddFWY(AppContext &ctx, const QString &mode, const QString &number, QWidget *parent = nullptr);
    void save(); // btnOk

private:
    void load(const QString &number);
    AppContext &m_ctx;
    bool m_add;
    QLineEdit *m_id, *m_name, *m_grade, *m_idNumber, *m_remark;
    QComboBox *m_sex;
};
