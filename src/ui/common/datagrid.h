#pragma once

#include "common/gridmodel.h"

#include <QTableView>

// A read-only, row-selecting grid over a GridModel. The "合 计" row stays in view as a footer
// while the rows scroll: a one-row view over the model's footer lies on the grid's bottom edge,
// sharing its column widths and horizontal scrolling.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    GridModel *gridModel() const { return m_model; }
    QTableView *footerView() const { return m_footer; }
    int currentDataRow() const; // -1 when none or on the footer
    void setCurrentDataRow(int row);
    void fitColumns();

signals:
    void currentDataRowChanged(int row);
    void rowActivated(int row); // double-click or Enter on a data row

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void placeFooter();

    GridModel *m_model;
    QTableView *m_footer;
};
