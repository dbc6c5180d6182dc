// The drop-down card picker that the card windows open under their card-number box.
#include "members/ucx_selcustcardinfo.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "members/members.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// A frameless dialog, so it looks like a drop-down; placeUnder positions it in global coordinates.
Tfrmcx_selcustcardinfo::Tfrmcx_selcustcardinfo(AppContext &ctx, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmcx_selcustcardinfo"));
    setWindowTitle(QStringLiteral("会员卡信息"));
    setAccessibleName(QStringLiteral("会员卡信息"));

    m_card = forms::lineEdit(QStringLiteral("tesEdt1"), this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("会员卡"));
    // Points are shown as integers and the balance as money.
    m_grid->gridModel()->setColumns({
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("性别"), QStringLiteral("Sex")},
        {QStringLiteral("会员类型"), QStringLiteral("TypeName")},
        {QStringLiteral("卡内积分"), QStringLiteral("CurrentScore"), GridColumn::Integer},
        {QStringLiteral("卡内余额"), QStringLiteral("Balance"), GridColumn::Money},
        {QStringLiteral("联系电话"), QStringLiteral("Telephone")},
    });
    auto *ok = forms::button(QStringLiteral("确定(F3)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(F4)"), QStringLiteral("btnCancel"), this);
    // Enter is the picker's own key, never a button's.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    // The boxed frame gives the borderless window a visible edge.
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto *top = new QHBoxLayout;
    top->addWidget(forms::label(QStringLiteral("卡号："), m_card, this));
    top->addWidget(m_card, 1);
    top->addWidget(ok);
    top->addWidget(cancel);
    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addLayout(top);
    inner->addWidget(m_grid, 1);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(frame);
    resize(660, 300);

    // Each keystroke refilters the rows already loaded in memory; the database is read only in
    // reload().
    connect(m_card, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // OK accepts even with an empty list, unlike F3, which goes through choose(). pick() then
    // returns false because cardId() is empty.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept); // closes with OK directly
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Double-clicking or activating a grid row goes through choose().
    connect(m_grid, &DataGrid::rowActivated, this, [this] { choose(); });
    // Keys are seen here before the control that has the focus.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

void Tfrmcx_selcustcardinfo::placeUnder(const QWidget *box) {
    move(box->mapToGlobal(QPoint(1, box->height())));
}

// The cards are reloaded on every show, so each opening reflects the database. A load failure is
// reported by the guard, and the picker stays open. The card box then takes the focus.
void Tfrmcx_selcustcardinfo::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    guard::run(m_ctx, QStringLiteral("读取会员卡"), [this] { reload(); });
    m_card->setFocus();
}

void Tfrmcx_selcustcardinfo::reload() {
    // After the rows are replaced, the current text's filter is applied again and the first match
    // made current.
    m_grid->gridModel()->setRows(members::cards(m_ctx.database()));
    applyFilter();
}

void Tfrmcx_selcustcardinfo::applyFilter() {
    GridModel *model = m_grid->gridModel();
    const QString typed = m_card->text().trimmed();
    // Blank or empty text removes the filter, so every card is listed.
    if (typed.isEmpty())
        model->setFilter(nullptr);
    else
        model->setFilter([typed](const RowSet &rs, int r) {
            return members::cardMatches(rs.value(r, QStringLiteral("CardID")).toString(), typed);
        });
    // After every change the first remaining row is current, so Enter in the grid or F3 chooses
    // the top match.
    if (model->dataRowCount() > 0)
        m_grid->setCurrentDataRow(0);
}

QString Tfrmcx_selcustcardinfo::currentField(const QString &name) const {
    const int row = m_grid->currentDataRow();
    // Returns an empty string when there is no current row, so cardId() and customerName() are
    // empty for an empty list.
    return row < 0 ? QString() : m_grid->gridModel()->field(row, name).toString();
}

QString Tfrmcx_selcustcardinfo::cardId() const {
    return currentField(QStringLiteral("CardID"));
}

QString Tfrmcx_selcustcardinfo::customerName() const {
    return currentField(QStringLiteral("CustomerName"));
}

void Tfrmcx_selcustcardinfo::choose() {
    // With no rows, or no current row, the picker stays open.
    if (m_grid->gridModel()->dataRowCount() > 0 && m_grid->currentDataRow() >= 0)
        accept();
}

bool Tfrmcx_selcustcardinfo::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Key presses can arrive at the grid itself or at its viewport, and both count as being in the
    // grid.
    const bool inGrid = watched == m_grid || watched == m_grid->viewport();
    switch (key) {
    case Qt::Key_F3:
        choose();
        return true;
    case Qt::Key_F4:
        reject();
        return true;
    // Enter outside the grid does not choose: it moves the focus into the grid and makes the first
    // row current if none is.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (inGrid) {
            choose();
        } else {
            m_grid->setFocus();
            if (m_grid->currentDataRow() < 0 && m_grid->gridModel()->dataRowCount() > 0)
                m_grid->setCurrentDataRow(0);
        }
        return true;
    case Qt::Key_Escape:
        // Esc is handled here only in the card box; in other widgets it passes on to the default
        // handling.
        if (watched == m_card) {
            reject();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool Tfrmcx_selcustcardinfo::pick(AppContext &ctx, QWidget *box, QString *cardId, QString *customerName) {
    // The picker is parented to the box's window. With a null box it has no parent and keeps its
    // default position.
    Tfrmcx_selcustcardinfo picker(ctx, box ? box->window() : nullptr);
    if (box)
        picker.placeUnder(box);
    // A rejection, or an accept with no card, returns false and leaves both out-parameters
    // untouched.
    if (modal::exec(picker) != QDialog::Accepted || picker.cardId().isEmpty())
        return false;
    // Either out-pointer may be null, and then that value is not written.
    if (cardId)
        *cardId = picker.cardId();
    if (customerName)
        *customerName = picker.customerName();
    return true;
}
