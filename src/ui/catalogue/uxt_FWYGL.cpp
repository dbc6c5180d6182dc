// The attendant list: attendants on the list window frame, with add, modify and delete.
#include "catalogue/uxt_FWYGL.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "catalogue/attendants.h"
#include "catalogue/uxt_AddFWY.h"
#include "common/datagrid.h"
#include "common/listpage.h"
#include "common/modal.h"
#include "common/outcomeview.h"

#include <QLineEdit>

// The search filters as the user types. The run callback ignores both of its arguments and filters
// again from the current search text.
Tfrmxt_FWYGL::Tfrmxt_FWYGL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent) {
    setObjectName(QStringLiteral("Tfrmxt_FWYGL"));
    setWindowTitle(QStringLiteral("服务员管理"));
    setKind(QStringLiteral("XTFWYGL"));
    ListPage::Search filter;
    filter.label = QStringLiteral("服务员编号：");
    filter.textName = QStringLiteral("edtFWYBH");
    filter.asYouType = true;
    filter.run = [this](int, const QString &) { applyFilter(); };
    page()->setSearch(filter);
    page()->searchText()->setMaximumWidth(160);

    // The status column shows attendants::stateText for the integer gzcs value instead of the raw
    // number.
    grid()->gridModel()->setColumns({
        {QStringLiteral("服务员编号"), QStringLiteral("fwbh")},
        {QStringLiteral("服务员名"), QStringLiteral("fwy")},
        {QStringLiteral("性别"), QStringLiteral("xb")},
        {QStringLiteral("服务员级别"), QStringLiteral("fwyjb")},
        {QStringLiteral("证件号码"), QStringLiteral("zjhm")},
        {QStringLiteral("服务员状态"), QStringLiteral("gzcs"), GridColumn::Text, false,
         [](const RowSet &rs, int r) { return attendants::stateText(rs.value(r, QStringLiteral("gzcs")).toInt()); }},
        {QStringLiteral("备注信息"), QStringLiteral("BZ")},
    });
    // Activating a row opens it in the dialog in Modify mode, the same as the modify action.
    page()->onActivated([this] { modifyClicked(); });
}

// Focus goes to the search box only after the base class's first load has run.
void Tfrmxt_FWYGL::firstLoad() {
    TfrmkyBase::firstLoad();
    page()->searchText()->setFocus();
}

// Replaces every row from the database, then applies the current search text again, so a reload
// keeps whatever the user has typed.
void Tfrmxt_FWYGL::refresh() {
    grid()->gridModel()->setRows(attendants::list(m_ctx.database()));
    applyFilter();
}

// Empty text removes the filter. Otherwise attendants::numberMatches decides each row from its
// fwbh and the typed text. If no data row is current afterwards, the first one is selected.
void Tfrmxt_FWYGL::applyFilter() {
    GridModel *model = grid()->gridModel();
    const QString typed = page()->searchText()->text();
    if (typed.isEmpty())
        model->setFilter(nullptr);
    else
        model->setFilter([typed](const RowSet &rs, int r) {
            return attendants::numberMatches(rs.value(r, QStringLiteral("fwbh")).toString(), typed);
        });
    if (grid()->currentDataRow() < 0)
        grid()->setCurrentDataRow(0);
}

// The dialog lives on the stack for this one call. Only an Accepted result reloads the list, and
// the return value says whether that happened.
bool Tfrmxt_FWYGL::openDialog(const QString &mode, const QString &number) {
    Tfrmxt_AddFWY dlg(m_ctx, mode, number, this);
    if (modal::exec(dlg) != QDialog::Accepted)
        return false;
    refresh();
    return true;
}

void Tfrmxt_FWYGL::addClicked() {
    // Add mode with an empty number, so the dialog's load clears every field.
    openDialog(QStringLiteral("Add"), {});
}

void Tfrmxt_FWYGL::modifyClicked() {
    const int row = grid()->currentDataRow();
    if (row < 0)
        return;
    openDialog(QStringLiteral("Modify"), grid()->gridModel()->field(row, QStringLiteral("fwbh")).toString());
}

// With no current row, nothing happens. The prompt names the attendant, but both the number and
// the name go to attendants::remove.
void Tfrmxt_FWYGL::deleteClicked() {
    const int row = grid()->currentDataRow();
    if (row < 0)
        return;
    const QString number = grid()->gridModel()->field(row, QStringLiteral("fwbh")).toString();
    const QString name = grid()->gridModel()->field(row, QStringLiteral("fwy")).toString();
    const Confirm confirm = confirmThroughPrompts(m_ctx, Prompts::Button::No, QStringLiteral("系统提示"));
    if (!confirm(QStringLiteral("是否删除服务员<%1>?").arg(name)))
        return;
    // The list reloads only when outcome::show reports success.
    if (outcome::show(m_ctx, this, attendants::remove(m_ctx, number, name)))
        refresh();
}
