// The operator list: operators on the list window frame, with their permissions.
#include "system/uxt_CZYGL.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/guard.h"
#include "common/listpage.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "system/operators.h"
#include "system/uxt_AddCZY.h"
#include "system/uxt_qxGL.h"

Tfrmxt_CZYGL::Tfrmxt_CZYGL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent) {
    setObjectName(QStringLiteral("Tfrmxt_CZYGL"));
    setWindowTitle(QStringLiteral("操作员管理"));
    setKind(QStringLiteral("XTCZYGL"));
    grid()->gridModel()->setColumns({
        {QStringLiteral("操作员工号"), QStringLiteral("UserID")},
        {QStringLiteral("操作员姓名"), QStringLiteral("UserName")},
        {QStringLiteral("联系电话"), QStringLiteral("UserTele")},
        {QStringLiteral("操作员类型"), QStringLiteral("UserType"), GridColumn::Text, false,
         [](const RowSet &rs, int r) { return operators::typeText(rs.value(r, QStringLiteral("UserType")).toInt()); }},
        {QStringLiteral("备 注"), QStringLiteral("UserBZ")},
    });
    // Activating a row opens it for modification, the same as the modify button.
    page()->onActivated([this] { modifyClicked(); });
}

void Tfrmxt_CZYGL::refresh() {
    // The current row is kept across the reload. If that row no longer exists, for example row 4
    // after 5 rows shrink to 3, the cursor moves to row 0. An empty list sets no row.
    const int row = grid()->currentDataRow();
    grid()->gridModel()->setRows(operators::list(m_ctx.database()));
    const int rows = grid()->gridModel()->dataRowCount();
    if (rows > 0)
        grid()->setCurrentDataRow(row >= 0 && row < rows ? row : 0);
}

QString Tfrmxt_CZYGL::currentId() const {
    const int row = grid()->currentDataRow();
    // With no current row the id is empty, which the modify and permission handlers take to mean
    // nothing is selected.
    return row < 0 ? QString() : grid()->gridModel()->field(row, QStringLiteral("UserID")).toString();
}

void Tfrmxt_CZYGL::addClicked() {
    // Only an accepted dialog reloads the list.
    if (ShowOperatorDialog(m_ctx, QStringLiteral("Add"), {}, this) == QDialog::Accepted)
        refresh();
}

void Tfrmxt_CZYGL::modifyClicked() {
    const QString id = currentId();
    if (id.isEmpty())
        return;
    if (ShowOperatorDialog(m_ctx, QStringLiteral("Modify"), id, this) == QDialog::Accepted)
        refresh();
}

void Tfrmxt_CZYGL::deleteClicked() {
    const int row = grid()->currentDataRow();
    if (row < 0)
        return;
    const QString id = currentId();
    const QString name = grid()->gridModel()->field(row, QStringLiteral("UserName")).toString();
    // The Confirm handed to remove asks through the prompts with Prompts::Button::No passed, under
    // the title 系统提示.
    const Confirm confirm = confirmThroughPrompts(m_ctx, Prompts::Button::No, QStringLiteral("系统提示"));
    if (outcome::show(m_ctx, this, operators::remove(m_ctx, id, name, confirm)))
        refresh();
}

void Tfrmxt_CZYGL::otherClicked() {
    const QString id = currentId();
    if (id.isEmpty())
        return;
    // The admin account has no permission page; the error is shown and nothing opens.
    if (id.compare(operators::kAdmin, Qt::CaseInsensitive) == 0) {
        m_ctx.prompts->error(QStringLiteral("超级管理员拥有最高权限，不用再设置权限."));
        return;
    }
    // The list steps aside while the permission window is open. QDialog::hide() would also end
    // this dialog's own modal loop (and the tile's exec with it), so only the widget is hidden.
    Tfrmxt_qxGL w(m_ctx, id, parentWidget());
    QWidget::setVisible(false);
    modal::exec(w);
    // The list shows again once the permission window's loop returns, whatever its result.
    QWidget::setVisible(true);
}
