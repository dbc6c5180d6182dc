#pragma once

#include "common/gridmodel.h"

#include <QTableView>

// A read-only, row-selecting grid over a GridModel.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    GridModel *gridModel() const { return m_model; }
    int currentDataRow() const; // -1 when none or on the footer
    void setCurrentDataRow(int row);
    void fitColumns();

signals:
    void currentDataRowChanged(int row);
    void rowActivated(int row); // double-click or Enter on a data row

private:
    GridModel *m_model;
};
