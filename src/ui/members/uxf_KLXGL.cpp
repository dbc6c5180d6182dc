// The card-type list: card types on the list window frame, with add, modify and delete.
#include "members/uxf_KLXGL.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/listpage.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "members/cardtypes.h"
#include "members/uxf_AddKLX.h"

#include <QHeaderView>

Tfrmxf_KLXGL::Tfrmxf_KLXGL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent) {
    setObjectName(QStringLiteral("Tfrmxf_KLXGL"));
    setWindowTitle(QStringLiteral("卡类型规则管理"));
    // The kind string is handed to the list window base.
    setKind(QStringLiteral("XFKLXGL"));
    // The key (CardType) stays in the rows, not on the screen.
    grid()->gridModel()->setColumns({
        {QStringLiteral("卡类型名"), QStringLiteral("TypeName")},
        {QStringLiteral("折扣率(%)"), QStringLiteral("Rebate"), GridColumn::Integer},
        {QStringLiteral("有效期(天)"), QStringLiteral("FeeTotal"), GridColumn::Integer},
        {QStringLiteral("备注"), QStringLiteral("TypeBZ")},
    });
    grid()->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Activating a row opens it for modifying, just as the modify button does.
    page()->onActivated([this] { modifyClicked(); });
}

// Reloads the whole list from the database, with the window title passed to reload together with
// the query.
void Tfrmxf_KLXGL::refresh() {
    page()->reload(windowTitle(), [this] { return cardtypes::list(m_ctx.database()); });
}

// The dialog lives on the stack and is run modally. The list reloads only when it was accepted, so
// a cancel keeps the grid as it was.
void Tfrmxf_KLXGL::openDialog(const QString &mode, qint64 key) {
    Tfrmxf_AddKLX dlg(m_ctx, mode, key, this);
    if (modal::exec(dlg) == QDialog::Accepted)
        refresh();
}

void Tfrmxf_KLXGL::addClicked() {
    openDialog(QStringLiteral("Add"), -1);
}

// With no current row, modify does nothing.
void Tfrmxf_KLXGL::modifyClicked() {
    if (!page()->hasCurrentRow())
        return;
    // The key is read from the row's CardType value, which the grid does not display.
    openDialog(QStringLiteral("Modify"), page()->currentValue(QStringLiteral("CardType")).toLongLong());
}

void Tfrmxf_KLXGL::deleteClicked() {
    if (!page()->hasCurrentRow())
        return;
    const qint64 key = page()->currentValue(QStringLiteral("CardType")).toLongLong();
    const QString name = page()->currentValue(QStringLiteral("TypeName")).toString();
    // The prompt is built with Prompts::Button::No and the title 系统提示, and it names the type being
    // deleted. Answering against it leaves everything untouched.
    const Confirm confirm = confirmThroughPrompts(m_ctx, Prompts::Button::No, QStringLiteral("系统提示"));
    if (!confirm(QStringLiteral("是否删除卡类型名为<%1>的信息?").arg(name)))
        return;
    const Outcome o = cardtypes::remove(m_ctx, key);
    outcome::show(m_ctx, this, o);
    // The list reloads whatever the outcome, so after a failed delete it still matches the
    // database.
    refresh();
}
