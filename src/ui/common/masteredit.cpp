/*
 * A master list with an edit panel below it: the ListPage grid shows the rows, the bound edits
 * show the current row's fields, and 增加/修改/删除/保存 move between three modes (Browsing, Adding,
 * Modifying). bindKey prepends, so the key edit is first. setMode enables every edit when adding
 * and all but the first when modifying, so the key cannot change. Save and delete call the
 * handlers from setHandlers through guard and outcome::show, then reload the list through m_load
 * and keep the position.
 */
#include "common/masteredit.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/listpage.h"
#include "common/outcomeview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

MasterEdit::MasterEdit(AppContext &ctx, QVector<GridColumn> columns, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_page(new ListPage(ctx, this)), m_grid(m_page->grid()) {
    m_grid->gridModel()->setColumns(std::move(columns));

    auto *group = new QGroupBox(this);
    m_edits = new QGridLayout;
    m_edits->setHorizontalSpacing(8);
    m_edits->setVerticalSpacing(8);
    m_add = forms::button(QStringLiteral("增加(&A)"), QStringLiteral("btnAdd"), group);
    m_modify = forms::button(QStringLiteral("修改(&M)"), QStringLiteral("btnModi"), group);
    m_delete = forms::button(QStringLiteral("删除(&D)"), QStringLiteral("btnDel"), group);
    m_save = forms::button(QStringLiteral("保存(&S)"), QStringLiteral("btnSave"), group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {m_add, m_modify, m_delete, m_save}) {
        b->setMinimumWidth(84);
        buttons->addWidget(b);
    }
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(m_edits);
    groupLayout->addSpacing(6);
    groupLayout->addLayout(buttons);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_page, 1);
    v->addWidget(group);

    connect(m_add, &QPushButton::clicked, this, &MasterEdit::startAdd);
    connect(m_modify, &QPushButton::clicked, this, &MasterEdit::startModify);
    connect(m_delete, &QPushButton::clicked, this, &MasterEdit::removeCurrent);
    connect(m_save, &QPushButton::clicked, this, &MasterEdit::save);
    // A list with no current row and no rows at all goes straight into adding, so an empty list
    // opens ready for a new entry.
    connect(m_grid, &DataGrid::currentDataRowChanged, this, [this](int row) {
        if (row >= 0)
            showRow(row);
        else if (m_grid->gridModel()->dataRowCount() == 0)
            startAdd();
    });
    // Clicking the row that is already current does not change the current row, so the row is
    // shown again here, discarding unsaved edits.
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &) {
        const int row = m_grid->currentDataRow();
        if (row >= 0)
            showRow(row);
    });
}

DataGrid *MasterEdit::grid() const {
    return m_grid;
}

void MasterEdit::bindKey(QLineEdit *edit, const QString &field) {
    // The key binding must sit at index 0, because setMode keeps index 0 disabled while modifying.
    m_bindings.prepend({edit, field});
    edit->setEnabled(false);
    updateEnterOrder();
}

void MasterEdit::bindEdit(QWidget *edit, const QString &field) {
    m_bindings.append({edit, field});
    edit->setEnabled(false);
    updateEnterOrder();
}

void MasterEdit::updateEnterOrder() {
    // Enter moves on to the next enabled edit, and from the last one to "保存(&S)".
    delete m_enterOrder;
    QList<QWidget *> edits;
    for (const Binding &b : m_bindings)
        edits << b.edit;
    m_enterOrder = forms::enterMovesFocus(this, {edits, m_save});
}

void MasterEdit::setHandlers(Load load, Write save, Write remove) {
    m_load = std::move(load);
    m_saveFn = std::move(save);
    m_removeFn = std::move(remove);
}

void MasterEdit::reload(int row) {
    if (!m_load)
        return;
    // A failed load leaves the old rows and the cursor as they were.
    if (!guard::run(m_ctx, QStringLiteral("刷新列表"), [this] { m_grid->gridModel()->setRows(m_load()); }))
        return;
    const int count = m_grid->gridModel()->dataRowCount();
    if (count > 0)
        m_grid->setCurrentDataRow(std::clamp(row, 0, count - 1));
}

void MasterEdit::setFilter(std::function<bool(const RowSet &, int)> fn) {
    m_grid->gridModel()->setFilter(std::move(fn));
    // After filtering, the first remaining row becomes current.
    if (m_grid->gridModel()->dataRowCount() > 0)
        m_grid->setCurrentDataRow(0);
}

void MasterEdit::showRow(int viewRow) {
    const GridModel *model = m_grid->gridModel();
    for (const Binding &b : m_bindings) {
        const QVariant v = model->field(viewRow, b.field);
        if (auto *e = qobject_cast<QLineEdit *>(b.edit))
            e->setText(v.toString());
        else if (auto *c = qobject_cast<QComboBox *>(b.edit))
            c->setCurrentIndex(c->findText(v.toString(), Qt::MatchFixedString));
        else if (auto *k = qobject_cast<QCheckBox *>(b.edit))
            k->setChecked(v.toInt() == 1);
    }
    // Showing a row re-enables 修改, which startAdd disables when the list is empty.
    m_modify->setEnabled(true);
    setMode(Mode::Browsing);
}

void MasterEdit::setMode(Mode m) {
    m_mode = m;
    for (int i = 0; i < m_bindings.size(); ++i)
        m_bindings[i].edit->setEnabled(m == Mode::Adding || (m == Mode::Modifying && i > 0));
}

void MasterEdit::startAdd() {
    for (const Binding &b : m_bindings) {
        if (auto *e = qobject_cast<QLineEdit *>(b.edit))
            e->clear();
        else if (auto *c = qobject_cast<QComboBox *>(b.edit))
            c->setCurrentIndex(-1);
        else if (auto *k = qobject_cast<QCheckBox *>(b.edit))
            k->setChecked(false);
    }
    // 修改 is disabled only when there are no rows to modify.
    if (m_grid->gridModel()->dataRowCount() == 0)
        m_modify->setEnabled(false);
    setMode(Mode::Adding);
    if (!m_bindings.isEmpty())
        m_bindings.first().edit->setFocus();
}

void MasterEdit::startModify() {
    const int row = m_grid->currentDataRow();
    if (row >= 0)
        showRow(row);
    // The row is shown first, so any unsaved edits are replaced. Nothing more happens without a
    // current row or while 修改 is disabled.
    if (!m_modify->isEnabled() || row < 0)
        return;
    setMode(Mode::Modifying);
    if (m_modifyFocus) {
        m_modifyFocus->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(m_modifyFocus))
            e->selectAll();
    }
}

bool MasterEdit::write(const QString &what, const Write &fn, bool adding) {
    Outcome o = Outcome::declined();
    // fn receives whether this is an add and a confirmation callback. A throw returns false before
    // any outcome is shown; otherwise outcome::show decides whether a reload follows.
    if (!guard::run(m_ctx, what, [&] { o = fn(adding, confirmThroughPrompts(m_ctx)); }))
        return false;
    return outcome::show(m_ctx, this, o);
}

void MasterEdit::save() {
    // In Browsing there is nothing to save.
    if (m_mode == Mode::Browsing || !m_saveFn)
        return;
    const bool adding = m_mode == Mode::Adding;
    // The row is read before writing, so that after a modify the list comes back at the same
    // position.
    const int row = m_grid->currentDataRow();
    if (write(QStringLiteral("保存"), m_saveFn, adding))
        reload(adding ? INT_MAX : row);
}

void MasterEdit::removeCurrent() {
    if (!m_removeFn)
        return;
    const int row = m_grid->currentDataRow();
    // The mode decides the adding flag handed to the remove handler. reload(row) clamps the
    // position to the now shorter list.
    if (write(QStringLiteral("删除"), m_removeFn, m_mode == Mode::Adding))
        reload(row);
}
