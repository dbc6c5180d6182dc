#include "common/datagrid.h"

#include <QHeaderView>

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this)) {
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        fitColumns();
        emit currentDataRowChanged(currentDataRow());
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &) { emit currentDataRowChanged(currentDataRow()); });
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex &i) {
        if (m_model->sourceRow(i.row()) >= 0)
            emit rowActivated(i.row());
    });
}

int DataGrid::currentDataRow() const {
    const QModelIndex i = currentIndex();
    if (!i.isValid() || i.row() >= m_model->dataRowCount())
        return -1;
    return i.row();
}

void DataGrid::setCurrentDataRow(int row) {
    if (row < 0 || row >= m_model->dataRowCount()) {
        setCurrentIndex({});
        return;
    }
    setCurrentIndex(m_model->index(row, 0));
    selectRow(row);
}

void DataGrid::fitColumns() {
    resizeColumnsToContents();
    // The last column stretches to the view; widening it too would force a scroll bar.
    for (int c = 0; c + 1 < m_model->columnCount(); ++c)
        setColumnWidth(c, std::max(columnWidth(c) + 12, 72));
}
