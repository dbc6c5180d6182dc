// The card recharge window, with its receipt.
#include "members/ukczop.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "members/cardrecharge.h"
#include "members/ucx_selcustcardinfo.h"
#include "printing/receiptprinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Read-only value labels: the text can be selected with the mouse but not edited, and each is at
// least 160 pixels wide.
QLabel *valueLabel(const QString &objectName, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setMinimumWidth(160);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// A caption beside a value: the value is announced with its caption.
void addValueRow(QGridLayout *grid, int row, const QString &caption, QLabel *value) {
    // The caption label is created in the same parent as the value, and set as the value's
    // accessible description.
    auto *c = new QLabel(caption, value->parentWidget());
    value->setAccessibleDescription(caption);
    grid->addWidget(c, row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(value, row, 1);
}

// What the balance shows whenever the panel is cleared, including at startup.
const QString kNoBalance = QStringLiteral("0.00");
} // namespace

TfrmKCZOP::TfrmKCZOP(AppContext &ctx, QWidget *parent) : WindowBase(ctx, parent) {
    setObjectName(QStringLiteral("TfrmKCZOP"));
    setWindowTitle(QStringLiteral("卡充值"));

    m_field = forms::comboBox(QStringLiteral("comboLX"), this);
    // The captions come from cardrecharge::searchCaptions(). lookupCard and queryClicked treat
    // index 1 as search by name and any other index as search by card number.
    m_field->addItems(cardrecharge::searchCaptions());
    m_field->setAccessibleName(QStringLiteral("查询方式"));
    m_search = forms::lineEdit(QStringLiteral("tsedtKH"), this);
    m_search->setMaxLength(40);
    m_search->setAccessibleName(QStringLiteral("查询内容"));
    auto *query = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_field);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(query);

    auto *panel = new QGroupBox(QStringLiteral("会员卡信息"), this);
    panel->setObjectName(QStringLiteral("grpCard"));
    m_cardId = valueLabel(QStringLiteral("lblResKH"), panel);
    m_name = valueLabel(QStringLiteral("lblXM"), panel);
    m_type = valueLabel(QStringLiteral("lblKLX"), panel);
    m_balance = valueLabel(QStringLiteral("lblKYE"), panel);
    auto *pg = new QGridLayout(panel);
    addValueRow(pg, 0, QStringLiteral("会员卡号"), m_cardId);
    addValueRow(pg, 1, QStringLiteral("会员姓名"), m_name);
    addValueRow(pg, 2, QStringLiteral("卡 类 型"), m_type);
    addValueRow(pg, 3, QStringLiteral("卡内余额"), m_balance);
    pg->setColumnStretch(1, 1);

    m_amount = new QDoubleSpinBox(this);
    m_amount->setObjectName(QStringLiteral("tsedtJE"));
    // The text is what counts (parsed exactly into money): no group separators, a point for decimals.
    m_amount->setLocale(QLocale::c());
    m_amount->setDecimals(2);
    m_amount->setSingleStep(0.5);
    // The window itself allows negative amounts; the amount goes to cardrecharge::recharge as
    // text.
    m_amount->setRange(-99999999.99, 99999999.99);
    m_amount->setValue(0);
    m_approver = forms::lineEdit(QStringLiteral("tsedtOtherBZ"), this);
    m_approver->setMaxLength(20);
    m_print = forms::checkBox(QStringLiteral("打印充值小票"), QStringLiteral("chkCZXP"), this);
    auto *entry = new QGridLayout;
    forms::addRow(entry, 0, 0, QStringLiteral("充值金额:"), m_amount);
    forms::addRow(entry, 1, 0, QStringLiteral("审核人员:"), m_approver);
    entry->addWidget(m_print, 2, 1);
    entry->setColumnStretch(1, 1);

    auto *ok = forms::button(QStringLiteral("确认(&S)"), QStringLiteral("btnOK"), this);
    auto *close = forms::button(QStringLiteral("关闭(&E)"), QStringLiteral("btnClose"), this);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 12);
    v->addLayout(searchRow);
    v->addWidget(panel);
    v->addLayout(entry);
    v->addStretch();
    v->addLayout(forms::buttonRow({ok, close}));
    setMinimumWidth(480);
    // Cleared once at construction, so the balance reads 0.00 before any lookup.
    clearPanel();

    // Enter looks up the typed text directly, while 查询(&Q) opens the picker first. Both are
    // guarded under "查询会员卡".
    connect(m_search, &QLineEdit::returnPressed, this,
            [this] { guard::run(m_ctx, QStringLiteral("查询会员卡"), [this] { lookupCard(); }); });
    connect(query, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("查询会员卡"), [this] { queryClicked(); }); });
    // Changing the search mode empties the search box and puts the focus back in it.
    connect(m_field, &QComboBox::currentIndexChanged, this, [this] { clearSearch(); });
    connect(ok, &QPushButton::clicked, this, &TfrmKCZOP::confirmClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the amount goes to the approver, and from there to 确认(&S).
    forms::enterMovesFocus(this, {{m_amount, m_approver}, ok});
}

// An invalid client area leaves the window at its default size. Otherwise the maximum size and the
// size are both set to the area, but never below minimumSize(), so the 480-pixel minimum width
// wins on a narrower area.
void TfrmKCZOP::placeOnFirstShow() {
    // Opened maximised: the whole working area of the main window.
    const QRect area = m_ctx.clientArea;
    if (!area.isValid())
        return;
    setMaximumSize(area.size().expandedTo(minimumSize()));
    resize(area.size().expandedTo(minimumSize()));
    move(area.topLeft());
}

void TfrmKCZOP::showEvent(QShowEvent *e) {
    WindowBase::showEvent(e);
    // The focus is set after the base class's show handling, so the search box starts with it.
    m_search->setFocus();
}

void TfrmKCZOP::clearPanel() {
    // Name, card and type are blanked, while the balance shows kNoBalance rather than being left
    // empty.
    for (QLabel *l : {m_cardId, m_name, m_type})
        l->clear();
    m_balance->setText(kNoBalance);
}

void TfrmKCZOP::clearSearch() {
    m_search->clear();
    m_search->setFocus();
}

// On success the panel is filled and the focus moves to the amount. The card that confirmClicked
// recharges is the one in this panel, not the text in the search box.
void TfrmKCZOP::lookupCard() {
    const auto by = m_field->currentIndex() == 1 ? cardrecharge::ByName : cardrecharge::ByCardId;
    const cardrecharge::Lookup l = cardrecharge::lookup(m_ctx.database(), by, m_search->text());
    if (!l.outcome.ok) {
        // A card that is not there empties the panel; a card that may not be recharged leaves it.
        if (!l.card)
            clearPanel();
        // Whether the panel was kept or cleared, the message is shown and the search box is
        // emptied for the next try.
        outcome::show(m_ctx, this, l.outcome);
        clearSearch();
        return;
    }
    m_name->setText(l.card->customerName);
    m_cardId->setText(l.card->cardId);
    m_type->setText(l.card->typeName);
    m_balance->setText(l.card->balance.toString());
    // The amount is selected, so typing replaces the previous value.
    m_amount->setFocus();
    m_amount->selectAll();
}

void TfrmKCZOP::queryClicked() {
    QString card, name;
    // The picker opens under the search box; if it closes without a choice, nothing changes.
    if (!Tfrmcx_selcustcardinfo::pick(m_ctx, m_search, &card, &name))
        return;
    // The box gets the name or the card number, to match the current search mode, and is then
    // looked up as if Enter had been pressed. An empty member name skips the lookup.
    m_search->setText(m_field->currentIndex() == 1 ? name : card);
    if (!m_search->text().isEmpty())
        lookupCard();
}

void TfrmKCZOP::confirmClicked() {
    // interpretText() makes the spin box parse any text still being edited before cleanText() is
    // read.
    m_amount->interpretText();
    // The card number comes from the panel label, which is empty when no lookup has succeeded.
    const cardrecharge::Request r{m_cardId->text(), m_amount->cleanText(), m_approver->text()};
    cardrecharge::Receipt done;
    Outcome o;
    if (!guard::run(m_ctx, windowTitle(),
                    [&] { o = cardrecharge::recharge(m_ctx, r, confirmThroughPrompts(m_ctx), &done); }))
        return;
    // A failure with no message is how a No answer to the confirmation comes back, and it is
    // dropped silently.
    if (!o.ok && o.message.isEmpty())
        return; // answered No
    if (!o.ok) {
        // The card is matched by message text: "不存在该卡号!" empties the panel, and a focus of
        // "tsedtKH" empties the search box. The message is then shown.
        if (o.message == QStringLiteral("不存在该卡号!"))
            clearPanel();
        if (o.focus == QStringLiteral("tsedtKH"))
            m_search->clear();
        outcome::show(m_ctx, this, o);
        return;
    }
    outcome::show(m_ctx, this, o);
    // Committed: now the receipt. A missing printer is told once; the recharge stands.
    if (m_print->isChecked())
        guard::run(m_ctx, QStringLiteral("打印充值小票"), [&] {
            const QStringList lines = cardrecharge::receiptLines(done);
            // The copy count comes from the settings. Zero or a negative count prints nothing, and
            // the first failing print stops the remaining copies.
            for (int copy = 0; copy < m_ctx.settings.rechargeCopies; ++copy)
                if (printReceipt(m_ctx, lines, true) < 0)
                    break;
        });
    // After a committed recharge the whole form is reset and the focus returned, ready for the
    // next card.
    m_search->clear();
    clearPanel();
    m_amount->setValue(0);
    m_approver->clear();
    m_search->setFocus();
}
