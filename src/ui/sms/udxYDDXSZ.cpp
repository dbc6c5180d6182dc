// The SMS template window.
#include "sms/udxYDDXSZ.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "sms/smstemplates.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The grid shows a template's title (dxfl) and text (dxrl); the title box is limited to 60
// characters.
TfrmdxYDDXSZ::TfrmdxYDDXSZ(AppContext &ctx, QWidget *parent)
    : WindowBase(ctx, parent), m_grid(new DataGrid(this)), m_title(forms::lineEdit(QStringLiteral("edtdxfl"), this)),
      m_text(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("TfrmdxYDDXSZ"));
    setWindowTitle(QStringLiteral("预定短信设置"));
    setLoadCaption(QStringLiteral("预定短信设置"));
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("短信模板"));
    m_grid->gridModel()->setColumns(
        {{QStringLiteral("标题"), QStringLiteral("dxfl")}, {QStringLiteral("内容"), QStringLiteral("dxrl")}});
    m_title->setMaxLength(60);
    m_text->setObjectName(QStringLiteral("memodxrl"));
    m_text->setTabChangesFocus(true);

    auto *add = forms::button(QStringLiteral("增加(&A)"), QStringLiteral("btnAdd"), this);
    auto *modify = forms::button(QStringLiteral("修改(&M)"), QStringLiteral("btnModify"), this);
    auto *remove = forms::button(QStringLiteral("删除(&D)"), QStringLiteral("btnDelete"), this);
    auto *save = forms::button(QStringLiteral("保存(&S)"), QStringLiteral("btnSave"), this);
    auto *close = forms::button(QStringLiteral("关闭(&E)"), QStringLiteral("btnClose"), this);

    auto *boxes = new QGridLayout;
    boxes->addWidget(forms::label(QStringLiteral("短信标题:"), m_title, this), 0, 0);
    boxes->addWidget(m_title, 0, 1);
    boxes->addWidget(forms::label(QStringLiteral("短信内容:"), m_text, this), 1, 0, Qt::AlignTop);
    boxes->addWidget(m_text, 1, 1);
    auto *v = new QVBoxLayout(this);
    v->addWidget(m_grid, 2);
    v->addLayout(boxes, 1);
    v->addLayout(forms::buttonRow({add, modify, remove, save, close}));
    resize(760, 520);

    // Enter in the title moves to the text.
    forms::enterMovesFocus(this, {{m_title, m_text}});
    connect(add, &QPushButton::clicked, this, &TfrmdxYDDXSZ::addClicked);
    connect(modify, &QPushButton::clicked, this, &TfrmdxYDDXSZ::modifyClicked);
    connect(save, &QPushButton::clicked, this, &TfrmdxYDDXSZ::saveClicked);
    connect(remove, &QPushButton::clicked, this, &TfrmdxYDDXSZ::deleteClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A click copies again even when the current row does not change, which restores the boxes
    // after unsaved edits.
    connect(m_grid, &DataGrid::currentDataRowChanged, this, [this] { copyCurrent(); });
    connect(m_grid, &QAbstractItemView::clicked, this, [this] { copyCurrent(); });
}

// Example: an area at left 200, top 60, height 900 on a screen 1920 wide gives 1698 by 881 at
// (211, 69). With no screen, the width falls back to the area's right edge plus one. An invalid
// area keeps the 760 by 520 size.
void TfrmdxYDDXSZ::placeOnFirstShow() {
    // Over the working area, by the screen's width.
    const QRect area = m_ctx.clientArea;
    if (!area.isValid())
        return;
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenWidth = s ? s->geometry().width() : area.right() + 1;
    resize(screenWidth - area.left() - 22, area.height() - 19);
    move(area.left() + 11, area.top() + 9);
}

// The boxes are cleared after reload because moving to a row copies that template into them; the
// window opens in adding mode with empty boxes.
void TfrmdxYDDXSZ::firstLoad() {
    m_changing = false;
    reload();
    m_title->clear();
    m_text->clear();
}

// Keeps the grid on the same row across a reload, clamped to the new count: row 5 with four rows
// left becomes row 3, and no current row (-1) becomes row 0. An empty result leaves no row set.
void TfrmdxYDDXSZ::reload() {
    const int row = m_grid->currentDataRow();
    m_grid->gridModel()->setRows(smstemplates::list(m_ctx.database()));
    const int rows = m_grid->gridModel()->dataRowCount();
    if (rows > 0)
        m_grid->setCurrentDataRow(qBound(0, row, rows - 1));
}

// With no current row, the boxes keep whatever they hold.
void TfrmdxYDDXSZ::copyCurrent() {
    const int row = m_grid->currentDataRow();
    if (row < 0)
        return;
    m_title->setText(m_grid->gridModel()->field(row, QStringLiteral("dxfl")).toString());
    m_text->setPlainText(m_grid->gridModel()->field(row, QStringLiteral("dxrl")).toString());
}

void TfrmdxYDDXSZ::addClicked() {
    m_changing = false;
    m_title->clear();
    m_text->clear();
    m_title->setFocus();
}

// On an empty grid the window stays in adding mode.
void TfrmdxYDDXSZ::modifyClicked() {
    copyCurrent();
    if (m_grid->gridModel()->dataRowCount() == 0)
        return;
    m_changing = true;
    m_text->setFocus();
}

// In changing mode with no current row, id -1 is passed to change. A failure that names a focus
// field is treated as refused input, and the boxes keep the text for correction; any other result
// reloads the grid and clears the boxes. The mode is kept after saving, and only adding mode moves
// focus back to the title.
void TfrmdxYDDXSZ::saveClicked() {
    guard::run(m_ctx, QStringLiteral("保存短信"), [this] {
        Database &db = m_ctx.database();
        const QString title = m_title->text();
        const QString text = m_text->toPlainText();
        Outcome o;
        if (m_changing) {
            const int row = m_grid->currentDataRow();
            const qint64 id = row < 0 ? -1 : m_grid->gridModel()->field(row, QStringLiteral("ID")).toLongLong();
            o = smstemplates::change(db, id, title, text);
        } else {
            o = smstemplates::add(db, title, text);
        }
        const bool refusedInput = !o.ok && !o.focus.isEmpty();
        outcome::show(m_ctx, this, o);
        if (refusedInput)
            return;
        reload();
        m_title->clear();
        m_text->clear();
        if (!m_changing)
            m_title->setFocus();
    });
}

// Confirmation runs inside smstemplates::remove through the prompt callback; the grid is reloaded
// only after a successful removal, and reload clamps the current row.
void TfrmdxYDDXSZ::deleteClicked() {
    guard::run(m_ctx, QStringLiteral("删除短信"), [this] {
        const int row = m_grid->currentDataRow();
        if (m_grid->gridModel()->dataRowCount() == 0 || row < 0)
            return;
        const qint64 id = m_grid->gridModel()->field(row, QStringLiteral("ID")).toLongLong();
        if (!outcome::show(m_ctx, this, smstemplates::remove(m_ctx.database(), id, confirmThroughPrompts(m_ctx))))
            return;
        reload();
    });
}
