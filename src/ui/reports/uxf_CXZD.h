// The bill query: bills of a period with their lines, export, print and the receipt reprint.
#pragma once

#include "common/querywindow.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;

// "消费账单查询": the bill list (a settled group under its main bill), the lines of the bill under
// the cursor with those of the bills settled under it, and "补打小票".
class Tfrmxf_CXZD : public QueryWindow {
    Q_OBJECT
public:
    explicit Tfrmxf_CXZD(AppContext &ctx, QWidget *parent = nullptr);

    DataGrid *lineGrid() const { return m_lines; }
    void reprint(); // "补打小票"

protected:
    void runQuery() override;
    void prepareFirstShow() override;

private:
    void loadLines();
    QString currentBill() const;

    QComboBox *m_field;
    QLineEdit *m_text;
    QDateEdit *m_from, *m_to;
    QCheckBox *m_states[5];
    QRadioButton *m_invoice[3];
    QRadioButton *m_handover[3];
    DataGrid *m_lines;
};
