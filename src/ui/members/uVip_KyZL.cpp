// The member list: members with their cards on the list window frame, with a quick find below.
#include "members/uVip_KyZL.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/listpage.h"
#include "common/longjob.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "members/memberimport.h"
#include "members/uxt_AddCustomer.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QVBoxLayout>

// The list window frame is given the kind "KYZLGL", and a grid of member and card fields.
TfrmVip_KyZL::TfrmVip_KyZL(AppContext &ctx, QWidget *parent) : TfrmkyBase(ctx, parent) {
    setObjectName(QStringLiteral("TfrmVip_KyZL"));
    setWindowTitle(QStringLiteral("查询会员资料"));
    setKind(QStringLiteral("KYZLGL"));

    grid()->setAccessibleName(QStringLiteral("会员资料"));
    // None of these columns is CustID, but modifyClicked and deleteClicked read CustID from the
    // current row through field(). The query from members::listQuery therefore has to return that
    // field as well.
    grid()->gridModel()->setColumns({
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("证件号码"), QStringLiteral("CustomerID")},
        {QStringLiteral("性别"), QStringLiteral("Sex")},
        {QStringLiteral("电话"), QStringLiteral("Telephone")},
        {QStringLiteral("手机"), QStringLiteral("Mobile")},
        {QStringLiteral("传真"), QStringLiteral("Fax")},
        {QStringLiteral("E-mail"), QStringLiteral("E_Mail")},
        {QStringLiteral("工作单位"), QStringLiteral("Company")},
        {QStringLiteral("职务"), QStringLiteral("Business")},
        {QStringLiteral("地址"), QStringLiteral("Addr")},
        {QStringLiteral("邮编"), QStringLiteral("PostalCode")},
        {QStringLiteral("爱好"), QStringLiteral("KHAH")},
    });
    // Activating a row opens the same modify dialog as the Modify button.
    page()->onActivated([this] { modifyClicked(); });

    // Quick find under the grid: choose a field, type, press Enter.
    m_field = forms::comboBox(QStringLiteral("fcomboZD"), this);
    m_field->addItems(members::fieldCaptions());
    m_value = forms::lineEdit(QStringLiteral("fedtValue"), this);
    m_value->setAccessibleName(QStringLiteral("关键字"));
    auto *hint = forms::label(QStringLiteral("快速定位(选择字段，然后输入关键字按回车键)"), m_field, this);
    auto *row = new QHBoxLayout;
    row->addWidget(hint);
    row->addWidget(m_field);
    row->addWidget(m_value, 1);
    // This assumes the base frame's layout is a QVBoxLayout; with any other layout, qobject_cast
    // returns null.
    qobject_cast<QVBoxLayout *>(layout())->addLayout(row);
    // Choosing a field moves the focus to the value box, so the operator can type straight away.
    connect(m_field, &QComboBox::activated, m_value, [this] { m_value->setFocus(); });
    // Enter runs the quick find inside guard::run under the title "快速定位", so a failing query is
    // reported there.
    connect(m_value, &QLineEdit::returnPressed, this,
            [this] { guard::run(m_ctx, QStringLiteral("快速定位"), [this] { quickFind(); }); });
    resize(900, 520);
}

// Replaces the model's query with one built from the filter. When the result has rows, the first
// becomes current so that modify and delete have a target.
void TfrmVip_KyZL::load(const members::ListFilter &f) {
    // A page at a time as the list scrolls: a centre keeps tens of thousands of members.
    grid()->gridModel()->setQuery(m_ctx.database(), members::listQuery(f));
    if (grid()->gridModel()->dataRowCount() > 0)
        grid()->setCurrentDataRow(0);
}

void TfrmVip_KyZL::refresh() {
    // An empty filter lists every member.
    load({});
}

void TfrmVip_KyZL::quickFind() {
    // The field is passed as its index in members::fieldCaptions() order, together with the text
    // as typed (not trimmed).
    load({m_field->currentIndex(), m_value->text()});
}

// Add passes custId -1. The list is refreshed only when the dialog is accepted; a cancelled dialog
// leaves the list and its current row as they were.
bool TfrmVip_KyZL::openDialog(const QString &mode, qint64 custId) {
    Tfrmxt_AddCustomer dlg(m_ctx, mode, custId, this);
    if (modal::exec(dlg) != QDialog::Accepted)
        return false;
    refresh();
    return true;
}

void TfrmVip_KyZL::addClicked() {
    openDialog(QStringLiteral("Add"), -1);
}

void TfrmVip_KyZL::modifyClicked() {
    // currentDataRow() is negative when there is no current row, and then nothing happens.
    const int row = grid()->currentDataRow();
    if (row < 0)
        return;
    openDialog(QStringLiteral("Modify"), grid()->gridModel()->field(row, QStringLiteral("CustID")).toLongLong());
}

void TfrmVip_KyZL::deleteClicked() {
    const int row = grid()->currentDataRow();
    if (row < 0)
        return;
    // The id and name are read before the question, and both go to members::remove.
    const qint64 custId = grid()->gridModel()->field(row, QStringLiteral("CustID")).toLongLong();
    const QString name = grid()->gridModel()->field(row, QStringLiteral("CustomerName")).toString();
    if (!m_ctx.prompts->ask(QStringLiteral("删除该会员卡，将删除该会员卡所有的消费信息。确认要删除吗?")))
        return;
    if (outcome::show(m_ctx, this, members::remove(m_ctx, custId, name)))
        refresh();
}

void TfrmVip_KyZL::otherClicked() {
    const QString path = m_ctx.prompts->openFile(
        QStringLiteral("导入会员资料"), m_ctx.appDir,
        QStringLiteral("Excel 文件 (*.xls *.xlsx);;Excel 97-2003 工作簿 (*.xls);;Excel 工作簿 (*.xlsx)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // A workbook of thousands of rows takes a few seconds: the dialog follows the rows and keeps the
    // window painted; cancelling rolls the whole import back.
    QProgressDialog progress(QStringLiteral("正在导入会员资料,请稍候..."), QStringLiteral("取消"), 0, 0, this);
    progress.setObjectName(QStringLiteral("importProgress"));
    progress.setWindowTitle(QStringLiteral("提示"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoReset(false);
    const longjob::Scope job(&progress); // setValue() pumps events: for this dialog only
    // The callback returns false once the operator has cancelled, which tells importMembers to
    // stop.
    const Outcome o = members::importMembers(m_ctx, path, [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    });
    // The progress dialog is closed before the outcome message, so the message is not left under
    // it.
    progress.close();
    if (outcome::show(m_ctx, this, o))
        refresh();
}
