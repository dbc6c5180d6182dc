// The member picker: card issue takes an existing member with it.
#pragma once

#include "members/members.h"

#include <QDialog>

class AppContext;
class DataGrid;
class QComboBox;
class QLineEdit;

// "会员选择": members by name and telephone (typed texts matched literally as prefixes), filtered
// by whether a card was issued. Accepted with the chosen member's CustID.
class TfrmJB_SelCustomerInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJB_SelCustomerInfo(AppContext &ctx, QWidget *parent = nullptr);

    qint64 chosen() const { return m_chosen; } // 0 until a member is chosen
    DataGrid *grid() const { return m_grid; }

    // 查询(&Q), or Enter in either box: the members whose name and telephone start with the texts.
    void query();
    // 确定(&O), or a double click: the current member; "没有可选择的客户资料!" on an empty list.
    void choose();

private:
    void load();

    AppContext &m_ctx;
    DataGrid *m_grid;
    QLineEdit *m_name, *m_phone;
    QComboBox *m_issued;
    members::PickerFilter m_filter; // as of the last query
    qint64 m_chosen = 0;
};

// Shows the picker; QDialog::Accepted with the chosen CustID, otherwise Rejected and 0.
int SelectCustomer(AppContext &ctx, QWidget *parent, qint64 &custId);
