// Opening a bill on a hand card: the "顾客开单" dialog and quick open.
#include "frontdesk/uxf_KHKD.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/billing.h"
#include "frontdesk/consumption.h"
#include "frontdesk/uxf_KXF.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Shown by both entry points when load() finds no card or no room for it.
const QString kNotFound = QStringLiteral("没有查到该手牌的相关信息!");

// The minimum width keeps the card grid from collapsing while the labels are still empty.
QLabel *valueLabel(const QString &objectName, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setMinimumWidth(90);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Logical column c uses grid columns 2c for the caption and 2c+1 for the value; column 1 therefore
// fills grid columns 2 and 3. The caption is parented to the value's parent.
void addValue(QGridLayout *grid, int row, int column, const QString &caption, QLabel *value) {
    grid->addWidget(new QLabel(caption, value->parentWidget()), row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(value, row, column * 2 + 1);
}

// After a bill is opened: the consumption window, for an operator who may enter consumption.
void continueToConsumption(AppContext &ctx, const QString &card, QWidget *parent) {
    // Without the consumption permission the bill stays open and only the notice is shown.
    if (!ctx.HasPermission(consumption::kPurview)) {
        ctx.prompts->info(kNoConsumptionText);
        return;
    }
    ShowConsumption(ctx, card, parent);
}

} // namespace

TfrmKHKD::TfrmKHKD(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmKHKD"));
    setWindowTitle(QStringLiteral("顾客开单"));

    auto *cardBox = new QGroupBox(QStringLiteral("手牌信息"), this);
    m_card = valueLabel(QStringLiteral("lblCZH"), cardBox);
    m_cardType = valueLabel(QStringLiteral("lblCZLX"), cardBox);
    m_room = valueLabel(QStringLiteral("lblFJH"), cardBox);
    m_roomName = valueLabel(QStringLiteral("lblFJLX"), cardBox);
    auto *cardGrid = new QGridLayout(cardBox);
    addValue(cardGrid, 0, 0, QStringLiteral("手  牌  号 ："), m_card);
    addValue(cardGrid, 0, 1, QStringLiteral("手牌类型："), m_cardType);
    addValue(cardGrid, 1, 0, QStringLiteral("房  间  号 ："), m_room);
    addValue(cardGrid, 1, 1, QStringLiteral("房间名称："), m_roomName);

    auto *openBox = new QGroupBox(QStringLiteral("开单信息"), this);
    m_guests = new QSpinBox(openBox);
    m_guests->setObjectName(QStringLiteral("fedtGKRS"));
    // The guest count runs from 1 to 9999, so a bill is never opened for zero guests.
    m_guests->setRange(1, 9999);
    m_guests->setValue(1);
    m_note = forms::lineEdit(QStringLiteral("memKDBZ"), openBox);
    m_note->setMaxLength(billing::kNoteLength);
    m_more = forms::checkBox(QStringLiteral("增加消费"), QStringLiteral("chkZJXF"), openBox);
    // 增加消费 is ticked by default, so after opening, the consumption window follows unless the
    // operator unticks it.
    m_more->setChecked(true);
    auto *openGrid = new QGridLayout(openBox);
    openGrid->addWidget(forms::label(QStringLiteral("顾客人数："), m_guests, openBox), 0, 0,
                        Qt::AlignRight | Qt::AlignVCenter);
    openGrid->addWidget(m_guests, 0, 1);
    openGrid->addWidget(m_more, 0, 2);
    openGrid->addWidget(forms::label(QStringLiteral("开单备注："), m_note, openBox), 1, 0,
                        Qt::AlignRight | Qt::AlignVCenter);
    openGrid->addWidget(m_note, 1, 1, 1, 2);
    openGrid->setColumnStretch(1, 1);

    m_open = forms::button(QStringLiteral("开单(&F3)"), QStringLiteral("btnKD"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&C)"), QStringLiteral("btnQX"), this);
    connect(m_open, &QPushButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("开单"), [this] { openBill(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The pop-up item and F3 do what the button does.
    auto *n1 = new QAction(QStringLiteral("开单"), this);
    n1->setObjectName(QStringLiteral("N1"));
    n1->setShortcut(Qt::Key_F3);
    n1->setShortcutContext(Qt::WindowShortcut);
    connect(n1, &QAction::triggered, m_open, &QPushButton::click);
    addAction(n1);
    // A right-click on the dialog shows N1 as its menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 12);
    v->addWidget(cardBox);
    v->addWidget(openBox);
    v->addSpacing(6);
    v->addLayout(forms::buttonRow({m_open, cancel}));
    setMinimumWidth(400);
    forms::enterMovesFocus(this);
}

// Labels, guest count and note are reset before the lookup, so a failed load leaves empty labels
// and defaults. It returns false when the card is missing or its room is not found.
bool TfrmKHKD::load(const QString &card) {
    for (QLabel *l : {m_card, m_cardType, m_room, m_roomName})
        l->clear();
    m_guests->setValue(1);
    m_note->clear();
    const auto c = handcards::find(m_ctx.database(), card);
    if (!c || !c->roomFound)
        return false;
    m_card->setText(c->no);
    m_cardType->setText(c->name);
    m_room->setText(c->room);
    m_roomName->setText(c->roomName);
    return true;
}

// Each showing resets m_opened and the note. Focus goes to the guest count with its text selected,
// so typing replaces the default 1.
void TfrmKHKD::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    m_opened = false;
    m_note->clear();
    m_guests->setFocus();
    m_guests->selectAll();
}

// m_goOn is cleared first so a refusal never leaves it true. The expected state lets billing
// refuse a card that has moved on since it was claimed. On success the bill number from o.value is
// kept and the dialog accepts; on a refusal it stays open.
void TfrmKHKD::openBill() {
    m_goOn = false;
    billing::OpenRequest req;
    req.card = m_card->text();
    req.guests = m_guests->value();
    req.note = m_note->text();
    req.expectedState = m_expected;
    const Outcome o = billing::openBill(m_ctx, req);
    if (!outcome::show(m_ctx, this, o))
        return;
    m_opened = true;
    m_bill = o.value;
    m_goOn = m_more->isChecked();
    accept();
}

// opened stays false when the card is not found, the dialog is cancelled or the first guard stops
// early. The claim is released in a separate guard::run, so it runs however the first one ended.
int OpenBillDialog(AppContext &ctx, const QString &card, QWidget *parent) {
    bool opened = false;
    guard::run(ctx, QStringLiteral("客户开单"), [&] {
        TfrmKHKD dialog(ctx, parent);
        if (!dialog.load(card)) {
            ctx.prompts->info(kNotFound);
            return;
        }
        modal::exec(dialog);
        opened = dialog.opened();
        if (opened && dialog.goOnToConsumption())
            continueToConsumption(ctx, card, parent);
    });
    // The board claimed the card for this dialog: without a bill it is free again.
    if (!opened)
        guard::run(ctx, QStringLiteral("客户开单"), [&] { handcards::releaseClaim(ctx.database(), card); });
    return opened ? QDialog::Accepted : QDialog::Rejected;
}

// The dialog is built but never shown. openBill runs with load()'s defaults of one guest and no
// note, and consumption follows whatever the 增加消费 box says. No claim is released here when the
// open is refused.
bool QuickOpenBill(AppContext &ctx, const QString &card, QWidget *parent, int expectedState) {
    bool opened = false;
    guard::run(ctx, QStringLiteral("快速开单"), [&] {
        TfrmKHKD dialog(ctx, parent);
        if (!dialog.load(card)) {
            ctx.prompts->info(kNotFound);
            return;
        }
        dialog.setExpectedState(expectedState);
        dialog.openBill();
        opened = dialog.opened();
        if (opened)
            continueToConsumption(ctx, card, parent);
    });
    return opened;
}
