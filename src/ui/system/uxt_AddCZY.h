// The operator dialog: adds or changes one operator.
#pragma once

#include <QDialog>

class AppContext;
class QComboBox;
class QLineEdit;
class QPushButton;

// "新增操作员" / "修改操作员": mode "Add", or "Modify" with the id fixed. A stored password is
// never loaded: when changing, both password boxes hold a marker that keeps it unless retyped.
class Tfrmxt_AddCZY : public QDialog {
    Q_OBJECT
public:
    Tfrmxt_AddCZY(AppContext &ctx, const QString &mode, const QString &userId, QWidget *parent = nullptr);
    void save(); // btnOk

private:
    void load(const QString &userId);
    AppContext &m_ctx;
    bool m_add;
    QLineEdit *m_id, *m_name, *m_pwd, *m_okPwd, *m_tele, *m_remark;
    QComboBox *m_type;
    QPushButton *m_ok;
};

// Shows the operator dialog modally; QDialog::Accepted after a successful save.
int ShowOperatorDialog(AppContext &ctx, const QString &mode, const QString &userId, QWidget *parent = nullptr);
