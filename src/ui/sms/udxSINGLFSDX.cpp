// The single-send window: SMS to numbers typed in or imported from a workbook.
#include "sms/udxSINGLFSDX.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "sms/udxCXYDDX.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the number box, the recipient list and the text box, then lays out the phones group over
// the content group; the schedule controls' row doubles as the button row, so the template, send
// and exit buttons follow a stretch on the same line as the schedule fields.
TfrmdxSINGLFSDX::TfrmdxSINGLFSDX(AppContext &ctx, QWidget *parent)
    : WindowBase(ctx, parent), m_number(forms::lineEdit(QStringLiteral("edtsj"), this)), m_list(new QTreeWidget(this)),
      m_text(new QPlainTextEdit(this)),
      m_schedule(std::make_unique<smsview::ScheduleControls>(QStringLiteral("定时发送:"), this)) {
    setObjectName(QStringLiteral("TfrmdxSINGLFSDX"));
    setWindowTitle(QStringLiteral("单次发送短信"));
    setLoadCaption(QStringLiteral("单次发送短信"));

    // Digits only; the length is checked when the number is added.
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_number));
    auto *add = forms::button(QStringLiteral("增加(&A)"), QStringLiteral("btnAdd"), this);
    auto *import = forms::button(QStringLiteral("导入手机(&I)"), QStringLiteral("btnImport"), this);
    auto *remove = forms::button(QStringLiteral("删除(&D)"), QStringLiteral("btnDelete"), this);
    m_list->setObjectName(QStringLiteral("lstSJ"));
    m_list->setAccessibleName(QStringLiteral("发送手机"));
    m_list->setHeaderLabels({QStringLiteral("手机号"), QStringLiteral("姓名")});
    m_list->setRootIsDecorated(false);
    // Extended selection lets 删除(&D) remove several numbers in one go.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows are never edited in place; the list changes only through add, import, delete and the
    // pruning after a send.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->resizeSection(0, 140);

    auto *phones = new QGroupBox(QStringLiteral("发送手机"), this);
    auto *ph = new QVBoxLayout(phones);
    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(forms::label(QStringLiteral("手机号:"), m_number, phones));
    numberRow->addWidget(m_number, 1);
    numberRow->addWidget(add);
    numberRow->addWidget(import);
    numberRow->addWidget(remove);
    ph->addLayout(numberRow);
    ph->addWidget(m_list, 1);

    m_text->setObjectName(QStringLiteral("memoRL"));
    m_text->setAccessibleName(QStringLiteral("发送内容"));
    m_text->setTabChangesFocus(true);
    auto *pick = forms::button(QStringLiteral("短信模板(&T)"), QStringLiteral("btnTemplate"), this);
    auto *send = forms::button(QStringLiteral("发送(&S)"), QStringLiteral("btnSend"), this);
    auto *close = forms::button(QStringLiteral("退出(&E)"), QStringLiteral("btnClose"), this);
    auto *content = new QGroupBox(QStringLiteral("发送内容"), this);
    auto *cv = new QVBoxLayout(content);
    cv->addWidget(m_text, 1);
    // The button row is the schedule controls' own layout, added to the content box below the
    // text.
    auto *actions = m_schedule->row;
    actions->addStretch();
    actions->addWidget(pick);
    actions->addWidget(send);
    actions->addWidget(close);
    cv->addLayout(actions);

    auto *v = new QVBoxLayout(this);
    // The stretch factors give the phones group three parts of the height and the content group
    // two.
    v->addWidget(phones, 3);
    v->addWidget(content, 2);
    resize(560, 520);

    // Enter in the number box moves to 增加(&A), where Enter adds it.
    forms::enterMovesFocus(this, {{m_number, add}});
    connect(add, &QPushButton::clicked, this, &TfrmdxSINGLFSDX::addClicked);
    connect(import, &QPushButton::clicked, this, &TfrmdxSINGLFSDX::importClicked);
    connect(remove, &QPushButton::clicked, this, &TfrmdxSINGLFSDX::deleteClicked);
    connect(pick, &QPushButton::clicked, this, &TfrmdxSINGLFSDX::templateClicked);
    connect(send, &QPushButton::clicked, this, &TfrmdxSINGLFSDX::sendClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmdxSINGLFSDX::~TfrmdxSINGLFSDX() = default;

// The schedule fields start from the application clock's current time, read when the window first
// loads.
void TfrmdxSINGLFSDX::firstLoad() {
    m_schedule->setNow(m_ctx.clock->now());
}

// Rebuilds the recipients from the list on every call, so the tree widget is the only store of
// numbers: column 0 becomes the mobile and column 1 the name, with -1 and an empty string in the
// remaining fields.
QVector<smssend::Recipient> TfrmdxSINGLFSDX::numbers() const {
    QVector<smssend::Recipient> out;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = m_list->topLevelItem(i);
        out.push_back({it->text(0), it->text(1), -1, QString()});
    }
    return out;
}

// Replaces every row, so any selection in the list is lost.
void TfrmdxSINGLFSDX::setNumbers(const QVector<smssend::Recipient> &list) {
    m_list->clear();
    for (const auto &r : list)
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{r.mobile, r.name}));
}

// The typed text goes through checkTypedNumber, and the value in the outcome, not the raw text, is
// what gets compared and stored. A refused number keeps the box as typed. A number already in the
// list is not added twice, but the box is cleared either way: adding the same mobile twice leaves
// one row.
void TfrmdxSINGLFSDX::addClicked() {
    const Outcome o = smssend::checkTypedNumber(m_number->text());
    if (!outcome::show(m_ctx, this, o))
        return;
    const auto list = numbers();
    const bool known = std::any_of(list.begin(), list.end(), [&o](const auto &r) { return r.mobile == o.value; });
    if (!known)
        m_list->addTopLevelItem(new QTreeWidgetItem(QStringList{o.value, QString()}));
    m_number->clear();
}

// An empty path means the file dialog was cancelled, so nothing changes.
void TfrmdxSINGLFSDX::importClicked() {
    const QString path =
        m_ctx.prompts->openFile(QStringLiteral("导入手机"), m_ctx.appDir, QStringLiteral("excel file(*.xls *.xlsx)"));
    if (path.isEmpty())
        return;
    guard::run(m_ctx, QStringLiteral("导入手机"), [&] {
        // importNumbers gets the current rows and adds to them in place; the list widget is
        // refilled only when the outcome is shown as a success, so a failed import leaves the rows
        // as they were.
        QVector<smssend::Recipient> list = numbers();
        if (outcome::show(m_ctx, this, smssend::importNumbers(path, list)))
            setNumbers(list);
    });
}

// An empty list returns without a message; a list with no selection asks for one first.
void TfrmdxSINGLFSDX::deleteClicked() {
    if (m_list->topLevelItemCount() == 0)
        return;
    const QList<QTreeWidgetItem *> chosen = m_list->selectedItems();
    if (chosen.isEmpty()) {
        m_ctx.prompts->info(QStringLiteral("请先选择要删除的手机号码!"));
        return;
    }
    if (!m_ctx.prompts->ask(QStringLiteral("确认要删除选择的手机号码吗?")))
        return;
    // Deleting a QTreeWidgetItem also takes it out of its tree, so this removes the rows.
    qDeleteAll(chosen);
}

// The text box is replaced only when a template is actually picked; cancelling keeps the typed
// text.
void TfrmdxSINGLFSDX::templateClicked() {
    guard::run(m_ctx, QStringLiteral("短信模板"), [this] {
        QString text;
        if (pickSmsTemplate(m_ctx, this, text))
            m_text->setPlainText(text);
    });
}

// r.sent runs parallel to list, one flag per recipient by index: with three numbers and sent =
// {true, false, true}, only the second stays. A refused send leaves both the list and the text
// untouched; the text is cleared only when every number went out. The result is shown in every
// case.
void TfrmdxSINGLFSDX::sendClicked() {
    guard::run(m_ctx, QStringLiteral("发送短信"), [this] {
        const QVector<smssend::Recipient> list = numbers();
        const smssend::SendResult r =
            smssend::send(m_ctx, smssend::Window::Single, list, m_text->toPlainText(), m_schedule->schedule());
        if (!r.refused) {
            // Only the numbers the gateway did not send stay.
            QVector<smssend::Recipient> left;
            for (int i = 0; i < list.size(); ++i)
                if (!r.sent[i])
                    left << list[i];
            setNumbers(left);
            if (r.allSent)
                m_text->clear();
        }
        smsview::showResult(m_ctx, this, r);
    });
}

// The window lives on the stack for the modal run and is destroyed when it closes.
void ShowSingleSms(AppContext &ctx, QWidget *parent) {
    TfrmdxSINGLFSDX w(ctx, parent);
    modal::exec(w);
}
