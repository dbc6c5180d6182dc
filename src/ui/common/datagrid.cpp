#include "common/datagrid.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace {
// The footer row of a GridModel as a model of one row, for the footer view.
class FooterModel : public QAbstractTableModel {
public:
    explicit FooterModel(GridModel *source) : QAbstractTableModel(source), m_source(source) {
        connect(source, &QAbstractItemModel::modelReset, this, [this] {
            beginResetModel();
            endResetModel();
        });
    }
    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() || !m_source->hasFooter() ? 0 : 1;
    }
    int columnCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : m_source->columnCount();
    }
    QVariant data(const QModelIndex &index, int role) const override {
        return m_source->data(m_source->index(m_source->dataRowCount(), index.column()), role);
    }
    Qt::ItemFlags flags(const QModelIndex &) const override { return Qt::ItemIsEnabled; }

private:
    GridModel *m_source;
};
} // namespace

DataGrid::DataGrid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this)), m_footer(new QTableView(this)) {
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    // By pixels, so that at the end of the list the model's own footer row lies under the footer view.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);

    m_footer->setObjectName(QStringLiteral("gridFooter"));
    m_footer->setAccessibleName(QStringLiteral("合 计"));
    m_footer->setModel(new FooterModel(m_model));
    m_footer->setFocusPolicy(Qt::NoFocus);
    m_footer->setSelectionMode(QAbstractItemView::NoSelection);
    m_footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_footer->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->hide();
    m_footer->verticalHeader()->setDefaultSectionSize(24);
    m_footer->setFrameShape(QFrame::NoFrame);
    m_footer->setShowGrid(showGrid());
    m_footer->hide();
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_footer,
            [this](int column, int, int size) { m_footer->setColumnWidth(column, size); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer->horizontalScrollBar(), &QScrollBar::setValue);

    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        fitColumns();
        placeFooter();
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
    // A long text (an SMS, a remark) would otherwise make its column so wide that the centred
    // header and the columns after it leave the screen; such cells are elided instead.
    constexpr int kWidest = 480;
    // The last column stretches to the view; widening it too would force a scroll bar.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const int wanted = c + 1 < m_model->columnCount() ? std::max(columnWidth(c) + 12, 72) : columnWidth(c);
        setColumnWidth(c, std::min(wanted, kWidest));
    }
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_footer->setColumnWidth(c, columnWidth(c));
}

void DataGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeFooter();
}

void DataGrid::resizeEvent(QResizeEvent *e) {
    QTableView::resizeEvent(e);
    placeFooter();
}

void DataGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    if (dy != 0)
        placeFooter();
}

void DataGrid::placeFooter() {
    if (!m_model->hasFooter()) {
        m_footer->hide();
        return;
    }
    const QRect area = viewport()->geometry();
    const int h = rowHeight(m_model->dataRowCount());
    // On the bottom edge, or on the model's own footer row while that is higher up.
    const int own = rowViewportPosition(m_model->dataRowCount());
    const int y = own >= 0 ? std::min(own, area.height() - h) : area.height() - h;
    m_footer->setGeometry(area.left(), area.top() + y, area.width(), h);
    m_footer->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_footer->show();
    m_footer->raise();
}
