// The member picker: card issue takes an existing member with it.
#include "members/uJB_SelCustomerInfo.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The constructor ends by loading the first list under guard::run and putting the focus in the
// name box.
TfrmJB_SelCustomerInfo::TfrmJB_SelCustomerInfo(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmJB_SelCustomerInfo"));
    setWindowTitle(QStringLiteral("会员选择"));

    m_name = forms::lineEdit(QStringLiteral("tsedtXM"), this);
    m_phone = forms::lineEdit(QStringLiteral("tsedtDH"), this);
    auto *search = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    m_issued = forms::comboBox(QStringLiteral("tseCmbo"), this);
    // An item's index, not its text, becomes m_filter.issued.
    m_issued->addItems(members::issuedCaptions());

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("会员"));
    m_grid->gridModel()->setColumns({
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("性别"), QStringLiteral("Sex")},
        {QStringLiteral("证件号码"), QStringLiteral("CustomerID")},
        {QStringLiteral("手机号码"), QStringLiteral("Mobile")},
        {QStringLiteral("电话"), QStringLiteral("Telephone")},
        {QStringLiteral("单位"), QStringLiteral("Company")},
    });

    auto *ok = forms::button(QStringLiteral("确定(&O)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&C)"), QStringLiteral("btnCancel"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(forms::label(QStringLiteral("会员姓名:"), m_name, this));
    top->addWidget(m_name);
    top->addWidget(forms::label(QStringLiteral("会员电话:"), m_phone, this));
    top->addWidget(m_phone);
    top->addWidget(search);
    top->addSpacing(16);
    top->addWidget(forms::label(QStringLiteral("过滤:"), m_issued, this));
    top->addWidget(m_issued);
    top->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(m_grid, 1);
    v->addLayout(forms::buttonRow({ok, cancel}));
    resize(720, 440);

    connect(search, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("查询会员"), [this] { query(); }); });
    // Enter in either box clicks 查询(&Q), so it takes the same guarded path.
    connect(m_name, &QLineEdit::returnPressed, search, &QPushButton::click);
    connect(m_phone, &QLineEdit::returnPressed, search, &QPushButton::click);
    // Connected after the combo is filled and the grid is built, so filling it triggers no load. A
    // filter change reloads with the name and phone of the last query, not the boxes' current
    // text.
    connect(m_issued, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_filter.issued = index;
        guard::run(m_ctx, QStringLiteral("过滤会员"), [this] { load(); });
    });
    connect(ok, &QPushButton::clicked, this, [this] { choose(); });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { choose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    guard::run(m_ctx, QStringLiteral("加载会员"), [this] { load(); });
    m_name->setFocus();
}

void TfrmJB_SelCustomerInfo::query() {
    // The filter keeps the text as it was typed; members::pickerQuery turns it into the statement.
    m_filter.name = m_name->text();
    m_filter.telephone = m_phone->text();
    load();
}

void TfrmJB_SelCustomerInfo::load() {
    // Read a page at a time as the list scrolls; the filter choice narrows the statement itself.
    m_grid->gridModel()->setQuery(m_ctx.database(), members::pickerQuery(m_filter));
    if (m_grid->gridModel()->dataRowCount() > 0)
        m_grid->setCurrentDataRow(0);
}

void TfrmJB_SelCustomerInfo::choose() {
    const int row = m_grid->currentDataRow();
    // An empty list or no current row prompts and leaves the dialog open.
    if (m_grid->gridModel()->dataRowCount() == 0 || row < 0) {
        m_ctx.prompts->info(QStringLiteral("没有可选择的客户资料!"));
        return;
    }
    // m_chosen is set only here, right before accept.
    m_chosen = m_grid->gridModel()->field(row, QStringLiteral("CustID")).toLongLong();
    accept();
}

int SelectCustomer(AppContext &ctx, QWidget *parent, qint64 &custId) {
    // custId is zeroed first, so a rejected pick never leaves a stale id.
    custId = 0;
    TfrmJB_SelCustomerInfo picker(ctx, parent);
    // A chosen id of zero counts as rejected, so a caller that gets Accepted always has a nonzero
    // custId.
    if (modal::exec(picker) != QDialog::Accepted || picker.chosen() == 0)
        return QDialog::Rejected;
    custId = picker.chosen();
    return QDialog::Accepted;
}
