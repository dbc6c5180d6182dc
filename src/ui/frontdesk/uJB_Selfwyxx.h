// The attendant picker: the consumption window asks it who serves a service line.
#pragma once

#include "app/database.h"

#include <QDialog>
#include <QString>

class AppContext;
class DataGrid;
class QComboBox;
class QLineEdit;

// "服务员选择": every attendant with the state of their work, a search by number and name and a
// filter by state. Accepted when an attendant was chosen.
class TfrmJB_Selfwyxx : public QDialog {
    Q_OBJECT
public:
    explicit TfrmJB_Selfwyxx(AppContext &ctx, QWidget *parent = nullptr);

    QString chosen() const { return m_chosen; }
    DataGrid *grid() const { return m_grid; }

    // "查询(&Q)": reads the attendants again and keeps those whose number and name start with the
    // typed texts, then the state filter.
    void query();
    // "确定(&O)": chooses the current attendant; a busy one only when the operator confirms.
    void choose();

private:
    void applyFilter();

    AppContext &m_ctx;
    DataGrid *m_grid;
    QLineEdit *m_number;
    QLineEdit *m_name;
    QComboBox *m_state;
    QString m_numberTyped, m_nameTyped; // as of the last query
    QString m_chosen;
};

// Shows the picker; 1 with the chosen number, otherwise 0 and an empty number.
int SelectAttendant(AppContext &ctx, QWidget *parent, QString &number);
