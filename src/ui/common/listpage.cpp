/*
 * A list window built from a toolbar, an optional search row and a DataGrid. Buttons, the search
 * and row activation all go through runGuarded, which hands guard::run a caption passed through
 * forms::plainCaption, so a throw becomes a logged message and the page stays open. The toolbar
 * stays hidden until addTool adds its first button. reload replaces the grid's rows and puts the
 * cursor back on the same row number, clamped to the new length.
 */
#include "common/listpage.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

ListPage::ListPage(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_top(new QHBoxLayout), m_toolBar(new QToolBar(this)), m_grid(new DataGrid(this)) {
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setMovable(false);
    // Hidden so that an empty toolbar takes no room; addTool shows it.
    m_toolBar->hide(); // until it has a button
    m_top->setContentsMargins(0, 0, 0, 0);
    m_top->addWidget(m_toolBar);
    // Widgets that setSearch adds later go after this stretch, at the right end of the row.
    m_top->addStretch();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addLayout(m_top);
    v->addWidget(m_grid, 1);
    connect(m_grid, &DataGrid::rowActivated, this, [this] {
        if (m_activated)
            runGuarded(QStringLiteral("打开"), m_activated);
    });
}

void ListPage::runGuarded(const QString &what, const Action &fn) {
    guard::run(m_ctx, forms::plainCaption(what), fn);
}

QToolButton *ListPage::addTool(const Tool &tool) {
    auto *b = new QToolButton(m_toolBar);
    b->setObjectName(tool.objectName);
    b->setText(tool.caption);
    b->setAccessibleName(forms::plainCaption(tool.caption));
    b->setAutoRaise(true);
    b->setMinimumWidth(56);
    m_toolBar->addWidget(b);
    m_toolBar->show();
    if (tool.run)
        connect(b, &QToolButton::clicked, this, [this, b, run = tool.run] { runGuarded(b->text(), run); });
    // Visibility is set only after addWidget, because setToolVisible finds the button through the
    // action the toolbar made for it.
    setToolVisible(b, tool.visible);
    return b;
}

void ListPage::setToolVisible(QToolButton *button, bool on) {
    // The toolbar hosts its widgets through actions; showing and hiding goes through them.
    for (QAction *a : m_toolBar->actions())
        if (m_toolBar->widgetForAction(a) == button)
            a->setVisible(on);
}

void ListPage::setToolCaption(QToolButton *button, const QString &caption) {
    button->setText(caption);
    button->setAccessibleName(forms::plainCaption(caption));
}

void ListPage::setSearch(const Search &search) {
    const QString what = search.buttonCaption.isEmpty() ? QStringLiteral("查询") : search.buttonCaption;
    m_searchText = forms::lineEdit(search.textName, this);
    m_searchText->setMaximumWidth(200);
    if (!search.fields.isEmpty()) {
        m_searchFields = forms::comboBox(search.fieldsName, this);
        m_searchFields->addItems(search.fields);
        m_searchFields->setAccessibleName(QStringLiteral("查询条件"));
        m_top->addWidget(m_searchFields);
        // Choosing a field moves the focus to the text so the person can type straight away.
        connect(m_searchFields, &QComboBox::currentIndexChanged, m_searchText, [this] { m_searchText->setFocus(); });
    }
    if (!search.label.isEmpty())
        m_top->addWidget(forms::label(search.label, m_searchText, this));
    else
        m_searchText->setAccessibleName(QStringLiteral("查询内容"));
    m_top->addWidget(m_searchText);
    // run keeps its own copy of fn. The inner lambda borrows it by reference, which holds because
    // guard::run calls it before run returns. Without a field combo the field index is 0.
    const auto run = [this, what, fn = search.run] {
        runGuarded(what,
                   [this, &fn] { fn(m_searchFields ? m_searchFields->currentIndex() : 0, m_searchText->text()); });
    };
    if (!search.buttonName.isEmpty()) {
        auto *b = forms::button(search.buttonCaption, search.buttonName, this);
        m_top->addWidget(b);
        connect(b, &QPushButton::clicked, this, run);
    }
    connect(m_searchText, &QLineEdit::returnPressed, this, run);
    // Each edit of the text, clearing it included, runs the search in addition to Enter.
    if (search.asYouType)
        connect(m_searchText, &QLineEdit::textChanged, this, run);
}

void ListPage::onActivated(Action fn) {
    m_activated = std::move(fn);
}

bool ListPage::reload(const QString &what, const std::function<RowSet()> &load) {
    // The row is taken before setRows replaces the rows. Example: row 7 with 5 new rows becomes
    // row 4; with no current row (-1) the first row is chosen.
    const int row = m_grid->currentDataRow();
    return guard::run(m_ctx, what, [this, row, &load] {
        m_grid->gridModel()->setRows(load());
        const int n = m_grid->gridModel()->dataRowCount();
        // An empty result leaves no row selected.
        if (n > 0)
            m_grid->setCurrentDataRow(std::clamp(row, 0, n - 1));
    });
}

QVariant ListPage::currentValue(const QString &field) const {
    const int row = m_grid->currentDataRow();
    return row < 0 ? QVariant() : m_grid->gridModel()->field(row, field);
}

bool ListPage::hasCurrentRow() const {
    return m_grid->currentDataRow() >= 0;
}
