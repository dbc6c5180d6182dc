// The bulk SMS window: one text to every member a card query selects.
#include "sms/udxPLFSDX.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "reports/cardqueries.h"
#include "sms/udxCXYDDX.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Builds the member query row, the member grid, the message box and the schedule controls.
// m_schedule owns only the ScheduleControls struct; its widgets are children of this window, and
// its row layout belongs to the search row.
TfrmdxPLFSDX::TfrmdxPLFSDX(AppContext &ctx, QWidget *parent)
    : WindowBase(ctx, parent), m_field(forms::comboBox(QStringLiteral("fcomboZD"), this)),
      m_op(forms::comboBox(QStringLiteral("fcomboTJ"), this)),
      m_value(forms::lineEdit(QStringLiteral("fedtValue"), this)),
      m_value2(forms::lineEdit(QStringLiteral("fedtValue2"), this)), m_grid(new DataGrid(this)),
      m_text(new QPlainTextEdit(this)),
      m_schedule(std::make_unique<smsview::ScheduleControls>(QStringLiteral("定时发送"), this)) {
    setObjectName(QStringLiteral("TfrmdxPLFSDX"));
    setWindowTitle(QStringLiteral("发送短信"));
    setLoadCaption(QStringLiteral("发送短信"));

    m_field->addItems(smssend::memberFieldCaptions());
    m_field->setAccessibleName(QStringLiteral("查询字段"));
    m_op->addItems(cardqueries::comparisonOperators());
    m_op->setAccessibleName(QStringLiteral("比较条件"));
    m_value->setAccessibleName(QStringLiteral("查询值"));
    m_value2->setAccessibleName(QStringLiteral("比较值"));
    auto *queryButton = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);

    auto *search = new QGroupBox(QStringLiteral("查询条件"), this);
    search->setObjectName(QStringLiteral("grpSearch"));
    auto *sv = new QVBoxLayout(search);
    auto *hint = new QLabel(QStringLiteral("快速查询(选择查询条件，输入关键字按回车键)"), search);
    sv->addWidget(hint);
    auto *row = new QHBoxLayout;
    row->addWidget(m_field);
    row->addWidget(m_value, 1);
    row->addWidget(m_op);
    row->addWidget(m_value2, 1);
    row->addWidget(queryButton);
    row->addSpacing(24);
    // The search row takes ownership of the schedule's row layout, which was created without a
    // parent.
    row->addLayout(m_schedule->row);
    sv->addLayout(row);

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("会员"));
    m_grid->gridModel()->setColumns({
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("手机号码"), QStringLiteral("Mobile")},
        {QStringLiteral("证件号码"), QStringLiteral("CustomerID")},
        {QStringLiteral("出生日期"), QStringLiteral("BirthDay")},
        {QStringLiteral("单位"), QStringLiteral("Company")},
        {QStringLiteral("邮证编码"), QStringLiteral("PostalCode")},
        {QStringLiteral("兴趣爱好"), QStringLiteral("KHAH")},
        {QStringLiteral("卡类型"), QStringLiteral("TypeName")},
        {QStringLiteral("卡内积分"), QStringLiteral("CurrentScore"), GridColumn::Integer},
        {QStringLiteral("累计消费"), QStringLiteral("TotalExpenditure"), GridColumn::Money},
    });

    m_text->setObjectName(QStringLiteral("memoDXNR"));
    m_text->setTabChangesFocus(true);
    auto *content = new QGroupBox(QStringLiteral("短信内容"), this);
    auto *cv = new QHBoxLayout(content);
    cv->addWidget(m_text, 1);
    m_text->setAccessibleName(QStringLiteral("短信内容"));
    auto *send = forms::button(QStringLiteral("发送(&S)"), QStringLiteral("btnSend"), this);
    auto *pick = forms::button(QStringLiteral("短信模板(&X)"), QStringLiteral("btnTemplate"), this);
    auto *close = forms::button(QStringLiteral("退出(&C)"), QStringLiteral("btnClose"), this);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(send);
    buttons->addWidget(pick);
    buttons->addWidget(close);
    buttons->addStretch();
    cv->addLayout(buttons);

    auto *v = new QVBoxLayout(this);
    v->addWidget(search);
    v->addWidget(m_grid, 3);
    v->addWidget(content, 1);
    setMinimumSize(760, 520);
    // Runs once before the signal is connected, so the value boxes match the first field from the
    // start.
    fieldChanged();

    connect(m_field, &QComboBox::currentIndexChanged, this, &TfrmdxPLFSDX::fieldChanged);
    connect(m_value, &QLineEdit::returnPressed, this, &TfrmdxPLFSDX::query);
    connect(m_value2, &QLineEdit::returnPressed, this, &TfrmdxPLFSDX::query);
    connect(queryButton, &QPushButton::clicked, this, &TfrmdxPLFSDX::query);
    connect(send, &QPushButton::clicked, this, &TfrmdxPLFSDX::sendClicked);
    connect(pick, &QPushButton::clicked, this, &TfrmdxPLFSDX::templateClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmdxPLFSDX::~TfrmdxPLFSDX() = default;

// With an invalid client area the window keeps its default size and place. Otherwise it fills the
// area, but never shrinks below 760x520.
void TfrmdxPLFSDX::placeOnFirstShow() {
    // Maximised: the whole working area of the main window.
    const QRect area = m_ctx.clientArea;
    if (!area.isValid())
        return;
    resize(area.size().expandedTo(minimumSize()));
    move(area.topLeft());
}

// The schedule pickers start at the clock's current moment. The grid starts empty because the
// filter is by card number with an empty number.
void TfrmdxPLFSDX::firstLoad() {
    m_schedule->setNow(m_ctx.clock->now());
    // An empty card number: the grid starts empty, with its columns.
    showRows({smssend::ByCardId, QString(), 0, QString()});
}

// A numeric field shows the operator and the second value and hides the first; a text field does
// the opposite. Choosing ByBirthday fills the value with today's date, for example in yyyy-MM-dd
// form. Switching to another field leaves that text in place.
void TfrmdxPLFSDX::fieldChanged() {
    const int field = m_field->currentIndex();
    const bool numeric = smssend::isNumericField(field);
    m_value->setVisible(!numeric);
    m_op->setVisible(numeric);
    m_value2->setVisible(numeric);
    if (field == smssend::ByBirthday)
        m_value->setText(m_ctx.clock->now().date().toString(QStringLiteral("yyyy-MM-dd")));
}

// When the filter is refused, the grid is reloaded with the empty card-number filter, so it
// empties but keeps its columns, and the refusal is then shown. On success the rows replace the
// grid and the cursor goes to the first member.
void TfrmdxPLFSDX::showRows(const smssend::MemberFilter &f) {
    const smssend::MemberRows r = smssend::members(m_ctx.database(), f);
    if (!r.outcome.ok) {
        // A refused value leaves the list empty.
        m_grid->gridModel()->setRows(smssend::members(m_ctx.database(), {smssend::ByCardId, {}, 0, {}}).rows);
        outcome::show(m_ctx, this, r.outcome);
        return;
    }
    m_grid->gridModel()->setRows(r.rows);
    if (m_grid->gridModel()->dataRowCount() > 0)
        m_grid->setCurrentDataRow(0);
}

// Both values and the operator are sent whatever their visibility. The member filter decides which
// of them the chosen field uses.
void TfrmdxPLFSDX::query() {
    guard::run(m_ctx, QStringLiteral("查询会员"), [this] {
        showRows({m_field->currentIndex(), m_value->text(), m_op->currentIndex(), m_value2->text()});
    });
}

// The message text is replaced only when the picker closes with OK. An OK on an empty template
// list sets the text to empty, while a cancel keeps what was typed.
void TfrmdxPLFSDX::templateClicked() {
    guard::run(m_ctx, QStringLiteral("短信模板"), [this] {
        QString text;
        if (pickSmsTemplate(m_ctx, this, text))
            m_text->setPlainText(text);
    });
}

// Every row of the grid's row set becomes a recipient. Only when every message is sent does the
// window clear the text and empty the grid. A partial send keeps both for another try. The result
// is shown in every case, after the grid is updated.
void TfrmdxPLFSDX::sendClicked() {
    guard::run(m_ctx, QStringLiteral("发送短信"), [this] {
        const auto recipients = smssend::recipientsOf(m_grid->gridModel()->rowSet());
        const smssend::SendResult r =
            smssend::send(m_ctx, smssend::Window::Bulk, recipients, m_text->toPlainText(), m_schedule->schedule());
        if (r.allSent) {
            m_text->clear();
            showRows({smssend::ByCardId, QString(), 0, QString()});
        }
        smsview::showResult(m_ctx, this, r);
    });
}

// The window lives on the stack and is destroyed once its modal run returns.
void ShowBulkSms(AppContext &ctx, QWidget *parent) {
    TfrmdxPLFSDX w(ctx, parent);
    modal::exec(w);
}
