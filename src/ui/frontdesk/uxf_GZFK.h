// "挂账管理": the credit accounts, the lines behind one, and paying an unpaid one.
#pragma once

#include "common/windowbase.h"
#include "frontdesk/checkout.h"
#include "frontdesk/credit.h"

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Tfrmxf_GZFK : public WindowBase {
    Q_OBJECT
public:
    explicit Tfrmxf_GZFK(AppContext &ctx, QWidget *parent = nullptr);

    void query();  // 查询
    void pay();    // 付款(&F3): only while the account shown is unpaid
    void select(); // the account under the grid's cursor into the panel and the detail grid

protected:
    void firstLoad() override;

private:
    credit::Query currentQuery() const;
    void clearPanel();
    void printReceipts(const QString &bill, const checkout::Result &r);

    QComboBox *m_field;
    QLineEdit *m_value;
    QCheckBox *m_byDate;
    QDateEdit *m_from, *m_to;
    QRadioButton *m_all, *m_unpaid, *m_paid;
    QPushButton *m_query, *m_pay, *m_close;
    DataGrid *m_accounts, *m_lines;
    QLabel *m_bill, *m_amount, *m_customer, *m_note, *m_flag;
    qint64 m_shown = 0; // the account in the panel
};

void ShowCreditAccounts(AppContext &ctx, QWidget *parent);
