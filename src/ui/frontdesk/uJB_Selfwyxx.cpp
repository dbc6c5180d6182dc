// The attendant picker: the consumption window asks it who serves a service line.
#include "frontdesk/uJB_Selfwyxx.h"

#include "app/appcontext.h"
#include "catalogue/attendants.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The values follow the order of the three items added to the state combo box, and its current
// index is compared with them.
enum StateFilter { All = 0, Free = 1, Busy = 2 };

// Reads the gzcs field; any count above zero is treated as busy throughout this file.
int busyCount(const RowSet &rs, int r) {
    return rs.value(r, QStringLiteral("gzcs")).toInt();
}
} // namespace

TfrmJB_Selfwyxx::TfrmJB_Selfwyxx(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmJB_Selfwyxx"));
    setWindowTitle(QStringLiteral("服务员选择"));

    m_number = forms::lineEdit(QStringLiteral("tsedtBH"), this);
    m_name = forms::lineEdit(QStringLiteral("tsedtXM"), this);
    auto *search = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    m_state = forms::comboBox(QStringLiteral("tseCmbo"), this);
    m_state->addItems({QStringLiteral("所有服务员"), QStringLiteral("空闲服务员"), QStringLiteral("正忙服务员")});

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("服务员"));
    GridModel *model = m_grid->gridModel();
    // The state column shows text derived from the busy count in gzcs rather than the raw number.
    model->setColumns({
        {QStringLiteral("服务员编号"), QStringLiteral("fwbh")},
        {QStringLiteral("服务员名"), QStringLiteral("fwy")},
        {QStringLiteral("性别"), QStringLiteral("xb")},
        {QStringLiteral("服务员级别"), QStringLiteral("fwyjb")},
        {QStringLiteral("证件号码"), QStringLiteral("zjhm")},
        {QStringLiteral("服务员状态"), QStringLiteral("gzcs"), GridColumn::Text, false,
         [](const RowSet &rs, int r) { return attendants::stateText(busyCount(rs, r)); }},
    });
    // Busy attendants are listed in red, free ones in green.
    model->setRowColor([](const RowSet &rs, int r) {
        return busyCount(rs, r) > 0 ? QColor(0xFF, 0x00, 0x00) : QColor(0x00, 0x80, 0x00);
    });

    auto *ok = forms::button(QStringLiteral("确定(&O)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&C)"), QStringLiteral("btnCancel"), this);

    auto *top = new QHBoxLayout;
    top->addWidget(forms::label(QStringLiteral("编号:"), m_number, this));
    top->addWidget(m_number);
    top->addWidget(forms::label(QStringLiteral("姓名:"), m_name, this));
    top->addWidget(m_name);
    top->addWidget(search);
    top->addSpacing(16);
    top->addWidget(forms::label(QStringLiteral("过滤:"), m_state, this));
    top->addWidget(m_state);
    top->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(m_grid, 1);
    v->addLayout(forms::buttonRow({ok, cancel}));
    resize(640, 420);

    // The search runs through guard::run under the caption 查询服务员, whether it comes from the button
    // or from Enter in a text box.
    connect(search, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("查询服务员"), [this] { query(); }); });
    connect(m_number, &QLineEdit::returnPressed, search, &QPushButton::click);
    connect(m_name, &QLineEdit::returnPressed, search, &QPushButton::click);
    // Changing the state filter only refilters the rows already read. It uses the texts of the
    // last query, not what is typed now.
    connect(m_state, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });
    connect(ok, &QPushButton::clicked, this, [this] { choose(); });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { choose(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The list is read once while the dialog is built, so the picker opens already filled.
    guard::run(m_ctx, QStringLiteral("加载服务员"), [this] { query(); });
    m_grid->setFocus();
}

void TfrmJB_Selfwyxx::query() {
    // The texts are captured here so that later filter changes keep using them.
    m_numberTyped = m_number->text();
    m_nameTyped = m_name->text();
    m_grid->gridModel()->setRows(attendants::list(m_ctx.database()));
    applyFilter();
}

void TfrmJB_Selfwyxx::applyFilter() {
    const QString number = m_numberTyped, name = m_nameTyped;
    const int state = m_state->currentIndex();
    m_grid->gridModel()->setFilter([number, name, state](const RowSet &rs, int r) {
        // The typed texts are matched literally, as prefixes, ignoring letter case.
        if (!attendants::numberMatches(rs.value(r, QStringLiteral("fwbh")).toString(), number))
            return false;
        if (!rs.value(r, QStringLiteral("fwy")).toString().startsWith(name, Qt::CaseInsensitive))
            return false;
        const bool busy = busyCount(rs, r) > 0;
        // With state Free, (state == Busy) is false, so only rows where busy is false pass. With
        // Busy only busy rows pass, and All passes every row.
        return state == All || (state == Busy) == busy;
    });
    // The cursor goes back to the first row after every refilter.
    m_grid->setCurrentDataRow(0);
}

void TfrmJB_Selfwyxx::choose() {
    const int row = m_grid->currentDataRow();
    GridModel *model = m_grid->gridModel();
    // An empty list or no current row gives an information prompt and keeps the picker open.
    if (model->dataRowCount() == 0 || row < 0) {
        m_ctx.prompts->info(QStringLiteral("没有可选择的服务员!"));
        return;
    }
    if (model->field(row, QStringLiteral("gzcs")).toInt() > 0) {
        // Passes Prompts::Button::No to the confirmation; declining leaves the picker open with
        // nothing chosen.
        const Confirm confirm = confirmThroughPrompts(m_ctx, Prompts::Button::No, QStringLiteral("系统提示"));
        if (!confirm(QStringLiteral("当前服务员正忙，是否仍要选择该服务员?")))
            return;
    }
    // The attendant's number (fwbh) is what is handed back, not the name.
    m_chosen = model->field(row, QStringLiteral("fwbh")).toString();
    accept();
}

int SelectAttendant(AppContext &ctx, QWidget *parent, QString &number) {
    // The number is cleared first, so a cancelled or empty choice always leaves it empty.
    number.clear();
    TfrmJB_Selfwyxx picker(ctx, parent);
    // An accepted dialog with an empty number still counts as no choice.
    if (modal::exec(picker) != QDialog::Accepted || picker.chosen().isEmpty())
        return 0;
    number = picker.chosen();
    return 1;
}
