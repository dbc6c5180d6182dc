// The SMS template picker of the send windows.
#include "sms/udxCXYDDX.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "sms/smstemplates.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Enter in the title box and the query button both run query(). "选取(&S)" always accepts.
// Activating a row accepts only when the list has rows, so an empty grid cannot be closed with OK
// by double-clicking.
TfrmdxCXYDDX::TfrmdxCXYDDX(AppContext &ctx, QWidget *parent)
    : WindowBase(ctx, parent), m_title(forms::lineEdit(QStringLiteral("edtdxfl"), this)), m_grid(new DataGrid(this)) {
    setObjectName(QStringLiteral("TfrmdxCXYDDX"));
    setWindowTitle(QStringLiteral("查询预定短信"));
    setLoadCaption(QStringLiteral("查询预定短信"));
    auto *query = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    auto *choose = forms::button(QStringLiteral("选取(&S)"), QStringLiteral("btnSelect"), this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("短信模板"));
    m_grid->gridModel()->setColumns(
        {{QStringLiteral("标题"), QStringLiteral("dxfl")}, {QStringLiteral("内容"), QStringLiteral("dxrl")}});

    auto *top = new QHBoxLayout;
    top->addWidget(forms::label(QStringLiteral("短信标题:"), m_title, this));
    top->addWidget(m_title, 1);
    top->addWidget(query);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(m_grid, 1);
    v->addLayout(forms::buttonRow({choose}));
    resize(520, 360);

    connect(m_title, &QLineEdit::returnPressed, this, &TfrmdxCXYDDX::query);
    connect(query, &QPushButton::clicked, this, &TfrmdxCXYDDX::query);
    connect(choose, &QPushButton::clicked, this, &TfrmdxCXYDDX::select);
    connect(m_grid, &DataGrid::rowActivated, this, [this] {
        if (m_grid->gridModel()->dataRowCount() > 0)
            accept();
    });
}

// Opens on the whole template list from list(), not on a title search, with the first template
// current.
void TfrmdxCXYDDX::firstLoad() {
    m_grid->gridModel()->setRows(smstemplates::list(m_ctx.database()));
    if (m_grid->gridModel()->dataRowCount() > 0)
        m_grid->setCurrentDataRow(0);
}

// Searches for templates whose title holds the typed text. Any failure is handled by guard::run
// under this caption, and a non-empty result puts the cursor on the first template.
void TfrmdxCXYDDX::query() {
    guard::run(m_ctx, QStringLiteral("查询预定短信"), [this] {
        m_grid->gridModel()->setRows(smstemplates::find(m_ctx.database(), m_title->text()));
        if (m_grid->gridModel()->dataRowCount() > 0)
            m_grid->setCurrentDataRow(0);
    });
}

// Accepts even on an empty list. text() then returns an empty string, and the caller still sees
// OK.
void TfrmdxCXYDDX::select() {
    accept();
}

QString TfrmdxCXYDDX::text() const {
    const GridModel *model = m_grid->gridModel();
    if (model->dataRowCount() == 0)
        return {};
    // When rows exist but none is current, qMax picks the first row instead of reading row -1.
    return model->field(qMax(0, m_grid->currentDataRow()), QStringLiteral("dxrl")).toString();
}

// The picker lives on the stack, so text() is read before it is destroyed. On cancel, text is left
// exactly as the caller passed it.
bool pickSmsTemplate(AppContext &ctx, QWidget *parent, QString &text) {
    TfrmdxCXYDDX picker(ctx, parent);
    if (modal::exec(picker) != QDialog::Accepted)
        return false;
    text = picker.text();
    return true;
}
