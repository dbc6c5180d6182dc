// Card exchange: a card gets a new number, with its balance, points, type and history.
#include "members/uvip_hk.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "members/cardlife.h"
#include "members/cardlistwindow.h"
#include "members/ucx_selcustcardinfo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// A read-only figure on the old-card panel. Its caption goes only into the accessible name, since
// the visible caption is the row label that addRow puts beside it.
QLabel *valueLabel(const QString &objectName, const QString &caption, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setAccessibleName(caption);
    l->setMinimumWidth(160);
    return l;
}
} // namespace

Tfrmvip_hk::Tfrmvip_hk(AppContext &ctx, QWidget *parent) : WindowBase(ctx, parent) {
    setObjectName(QStringLiteral("Tfrmvip_hk"));
    setWindowTitle(QStringLiteral("换卡"));

    // The combo's item order comes from cardlife. Its current index is passed as the field number
    // to findForExchange and compared with cardlife::ByName in pickClicked, so the captions must
    // stay in the order cardlife expects.
    m_field = forms::comboBox(QStringLiteral("comboLX"), this);
    m_field->addItems(cardlife::exchangeFieldCaptions());
    m_old = forms::lineEdit(QStringLiteral("fedtoldkh"), this);
    m_old->setMaxLength(30);
    auto *query = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(forms::label(QStringLiteral("查询方式:"), m_field, this));
    searchRow->addWidget(m_field);
    searchRow->addWidget(forms::label(QStringLiteral("查询内容:"), m_old, this));
    searchRow->addWidget(m_old, 1);
    searchRow->addWidget(query);

    auto *panel = new QGroupBox(QStringLiteral("原会员卡信息"), this);
    panel->setObjectName(QStringLiteral("pnlOldCard"));
    m_cardId = valueLabel(QStringLiteral("lblResKH"), QStringLiteral("会员卡号"), panel);
    m_name = valueLabel(QStringLiteral("lblResXM"), QStringLiteral("会员姓名"), panel);
    m_balance = valueLabel(QStringLiteral("lblResYE"), QStringLiteral("卡内余额"), panel);
    m_score = valueLabel(QStringLiteral("lblResJF"), QStringLiteral("卡内积分"), panel);
    auto *grid = new QGridLayout(panel);
    forms::addRow(grid, 0, 0, QStringLiteral("会员卡号:"), m_cardId);
    forms::addRow(grid, 0, 1, QStringLiteral("会员姓名:"), m_name);
    forms::addRow(grid, 1, 0, QStringLiteral("卡内余额:"), m_balance);
    forms::addRow(grid, 1, 1, QStringLiteral("卡内积分:"), m_score);
    // The four figures stay together at the left however wide the window is.
    grid->setColumnMinimumWidth(1, 220);
    grid->setColumnMinimumWidth(3, 220);
    grid->setColumnStretch(4, 1);

    m_new = forms::lineEdit(QStringLiteral("fedtnewkh"), this);
    m_new->setMaxLength(30);
    // Only the digits 0-9 can be typed or pasted (backspace still edits).
    m_new->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_new));
    auto *newRow = new QHBoxLayout;
    newRow->addWidget(forms::label(QStringLiteral("新会员卡号:"), m_new, this));
    newRow->addWidget(m_new, 1);

    auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *close = forms::button(QStringLiteral("关闭(&E)"), QStringLiteral("btnClose"), this);
    auto *v = new QVBoxLayout(this);
    v->addLayout(searchRow);
    v->addWidget(panel);
    v->addLayout(newRow);
    v->addStretch();
    v->addLayout(forms::buttonRow({ok, close}));
    resize(640, 360);
    // Cleared at once so the panel shows zero figures, not blank ones, before any search.
    clearPanel();

    // activated fires only on the operator's choice, not on programmatic index changes. Picking a
    // search field sends the cursor straight to the text to search for.
    connect(m_field, &QComboBox::activated, m_old, [this] { m_old->setFocus(); });
    connect(m_old, &QLineEdit::returnPressed, this, [this] { findOldCard(); });
    // Enter in the new number only moves focus to 确定, so the exchange needs a second Enter or a
    // click.
    connect(m_new, &QLineEdit::returnPressed, ok, [ok] { ok->setFocus(); });
    // 查询(&Q) does not search the typed text. It opens the card picker, and pickClicked searches
    // with what comes back.
    connect(query, &QPushButton::clicked, this, [this] { pickClicked(); });
    connect(ok, &QPushButton::clicked, this, &Tfrmvip_hk::confirmClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmvip_hk::placeOnFirstShow() {
    // The window is sized to fill the client area that the application context gives it.
    fillWorkingArea(this, m_ctx.clientArea);
}

// The cursor starts in the search text, because every exchange begins with finding the old card.
void Tfrmvip_hk::firstLoad() {
    m_old->setFocus();
}

// Resets the panel to a blank card number and name with 0.00 and 0 as the figures. An empty
// m_cardId is what confirmClicked checks to tell whether a card is on the panel. It is also the
// old number that exchange is given.
void Tfrmvip_hk::clearPanel() {
    m_cardId->clear();
    m_name->clear();
    m_balance->setText(QStringLiteral("0.00"));
    m_score->setText(QStringLiteral("0"));
}

// When guard::run reports a failure, the panel keeps whatever it showed. A lookup that finds
// nothing clears both the panel and the search text before showing the message, so 确定 can never
// act on a card left over from an earlier search. On success the cursor moves on to the new
// number.
void Tfrmvip_hk::findOldCard() {
    cardlife::Lookup l;
    if (!guard::run(m_ctx, QStringLiteral("查询会员卡"),
                    [&] { l = cardlife::findForExchange(m_ctx.database(), m_field->currentIndex(), m_old->text()); }))
        return;
    if (!l.outcome.ok) {
        clearPanel();
        m_old->clear();
        outcome::show(m_ctx, this, l.outcome);
        return;
    }
    m_cardId->setText(l.card.cardId);
    m_name->setText(l.card.customerName);
    m_balance->setText(l.card.balance.toString());
    m_score->setText(QString::number(l.card.score));
    m_new->setFocus();
}

// The picker returns both a card number and a member name. If it is cancelled nothing changes;
// otherwise the search text becomes the name when the chosen field is ByName and the card number
// for any other field.
void Tfrmvip_hk::pickClicked() {
    QString card, name;
    if (!Tfrmcx_selcustcardinfo::pick(m_ctx, m_old, &card, &name))
        return;
    m_old->setText(m_field->currentIndex() == cardlife::ByName ? name : card);
    // If the picked value is empty, no lookup runs and the panel keeps its last card.
    if (!m_old->text().isEmpty())
        findOldCard();
}

// The old number sent to cardlife::exchange is the one on the panel, not the search text, so
// editing the search box after a lookup does not change which card is exchanged. Confirmation
// questions go through the prompts.
void Tfrmvip_hk::confirmClicked() {
    Outcome o;
    if (!guard::run(m_ctx, windowTitle(), [&] {
            o = cardlife::exchange(m_ctx, m_cardId->text(), m_new->text(), confirmThroughPrompts(m_ctx));
        }))
        return;
    if (!o.ok) {
        // The outcome's focus names the field at fault. A rejected old card clears the panel and
        // search only when a card is actually shown; with an empty panel only the message appears.
        if (o.focus == QStringLiteral("fedtoldkh") && !m_cardId->text().isEmpty()) {
            // The card on the panel cannot be exchanged (any more): start again from the search.
            clearPanel();
            m_old->clear();
        } else if (o.focus == QStringLiteral("fedtnewkh")) {
            m_new->clear();
        }
        outcome::show(m_ctx, this, o);
        return;
    }
    // After a successful exchange everything is emptied and the cursor returns to the search,
    // ready for the next card.
    outcome::show(m_ctx, this, o);
    clearPanel();
    m_old->clear();
    m_new->clear();
    m_old->setFocus();
}
