// Reservations: "顾客预订", the reservation of one hand card.
#include "frontdesk/uKHYD.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/navigation.h"
#include "app/prompts.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/longjob.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "frontdesk/billing.h"
#include "frontdesk/consumption.h"
#include "frontdesk/handcards.h"
#include "frontdesk/reservations.h"
#include "frontdesk/uxf_KHKD.h"
#include "frontdesk/uxf_KXF.h"

#include <QAction>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");

// Read-only values that the operator can still select with the mouse, each at least 90 pixels
// wide.
QLabel *valueLabel(const QString &objectName, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setObjectName(objectName);
    l->setMinimumWidth(90);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Each logical column takes two grid columns: the caption at column*2 and the value at column*2+1.
// Logical column 1 therefore puts its caption in grid column 2 and its value in 3.
void addValue(QGridLayout *grid, int row, int column, const QString &caption, QWidget *value) {
    grid->addWidget(forms::label(caption, value, value->parentWidget()), row, column * 2,
                    Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(value, row, column * 2 + 1);
}

QLineEdit *phoneEdit(const QString &objectName, QWidget *parent) {
    QLineEdit *e = forms::lineEdit(objectName, parent);
    e->setMaxLength(reservations::kPhoneLength);
    // Only digits and hyphens can be typed; the validator is parented to the edit and goes with
    // it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), e));
    return e;
}

QTime parseTime(const QString &text) {
    // Formats are tried in order, with and without seconds and leading zero: "9:05" fails the
    // first three and matches H:mm. An invalid QTime is returned when none fits, and load then
    // keeps the current time.
    for (const char *fmt : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
        const QTime t = QTime::fromString(text, QString::fromLatin1(fmt));
        if (t.isValid())
            return t;
    }
    return {};
}

} // namespace

TfrmKHYD::TfrmKHYD(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmKHYD"));
    setWindowTitle(QStringLiteral("顾客预订"));

    auto *cardBox = new QGroupBox(QStringLiteral("手牌信息"), this);
    m_card = valueLabel(QStringLiteral("lblSPH"), cardBox);
    m_cardType = valueLabel(QStringLiteral("lblSPLX"), cardBox);
    m_room = valueLabel(QStringLiteral("lblFJH"), cardBox);
    m_roomName = valueLabel(QStringLiteral("lblFJMC"), cardBox);
    auto *cardGrid = new QGridLayout(cardBox);
    addValue(cardGrid, 0, 0, QStringLiteral("手 牌 号："), m_card);
    addValue(cardGrid, 0, 1, QStringLiteral("手牌类型："), m_cardType);
    addValue(cardGrid, 1, 0, QStringLiteral("房 间 号："), m_room);
    addValue(cardGrid, 1, 1, QStringLiteral("房间名称："), m_roomName);

    auto *box = new QGroupBox(QStringLiteral("预订信息"), this);
    m_name = forms::lineEdit(QStringLiteral("fedtYDR"), box);
    m_name->setMaxLength(reservations::kNameLength);
    m_guests = new QSpinBox(box);
    m_guests->setObjectName(QStringLiteral("fedtGKRS"));
    // At least one guest; load resets the count to 1 before any reservation is read.
    m_guests->setRange(1, 9999);
    m_date = new QDateEdit(box);
    m_date->setObjectName(QStringLiteral("dpRQ"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_time = new QTimeEdit(box);
    m_time->setObjectName(QStringLiteral("dpSJ"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_phone = phoneEdit(QStringLiteral("fedtDH"), box);
    m_mobile = phoneEdit(QStringLiteral("fedtSJ"), box);
    m_grace = new QSpinBox(box);
    m_grace->setObjectName(QStringLiteral("fedtYQSJ"));
    // Grace in minutes; load resets it to reservations::kDefaultGrace, then to the reservation's
    // own grace when there is one.
    m_grace->setRange(0, 999999999);
    m_note = forms::lineEdit(QStringLiteral("memKDBZ"), box);
    m_note->setMaxLength(reservations::kNoteLength);
    m_state = valueLabel(QStringLiteral("lblYDZT"), box);
    auto *grid = new QGridLayout(box);
    addValue(grid, 0, 0, QStringLiteral("预 订 人："), m_name);
    addValue(grid, 0, 1, QStringLiteral("预订人数："), m_guests);
    addValue(grid, 1, 0, QStringLiteral("预订日期："), m_date);
    addValue(grid, 1, 1, QStringLiteral("预订时间："), m_time);
    addValue(grid, 2, 0, QStringLiteral("固定电话："), m_phone);
    addValue(grid, 2, 1, QStringLiteral("手  机："), m_mobile);
    addValue(grid, 3, 0, QStringLiteral("延期时间（分钟）："), m_grace);
    addValue(grid, 3, 1, QStringLiteral("预订状态："), m_state);
    grid->addWidget(forms::label(QStringLiteral("预订备注："), m_note, box), 4, 0, Qt::AlignRight | Qt::AlignVCenter);
    // The note spans the remaining three grid columns of its row.
    grid->addWidget(m_note, 4, 1, 1, 3);

    m_reserve = forms::button(QStringLiteral("预订(&F2)"), QStringLiteral("btnYD"), this);
    m_cancel = forms::button(QStringLiteral("取消预订(F4)"), QStringLiteral("btnQXYD"), this);
    m_open = forms::button(QStringLiteral("开单消费(F3)"), QStringLiteral("btnKDXF"), this);
    m_close = forms::button(QStringLiteral("关闭(&Esc)"), QStringLiteral("btnClose"), this);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_status->setFrameShape(QFrame::StyledPanel);

    // Turns a member function into a slot that runs it through guard::run under the given caption,
    // so every button's failure is handled the same way.
    auto guarded = [this](const QString &what, void (TfrmKHYD::*fn)()) {
        return [this, what, fn] { guard::run(m_ctx, what, [this, fn] { (this->*fn)(); }); };
    };
    connect(m_reserve, &QPushButton::clicked, this, guarded(QStringLiteral("预订"), &TfrmKHYD::reserve));
    connect(m_cancel, &QPushButton::clicked, this, guarded(QStringLiteral("取消预订"), &TfrmKHYD::cancelReservation));
    connect(m_open, &QPushButton::clicked, this, guarded(QStringLiteral("开单消费"), &TfrmKHYD::openBill));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // The pop-up menu and the function keys act as the buttons.
    auto menuItem = [this](const QString &caption, const QString &name, Qt::Key key, QPushButton *button) {
        auto *a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        // The action clicks the button instead of calling the member itself, so the key, the menu
        // item and the button share one guarded path.
        connect(a, &QAction::triggered, button, &QPushButton::click);
        addAction(a);
        return a;
    };
    m_reserveItem = menuItem(QStringLiteral("预订"), QStringLiteral("mnuYD"), Qt::Key_F2, m_reserve);
    m_openItem = menuItem(QStringLiteral("开单"), QStringLiteral("mnuKD"), Qt::Key_F3, m_open);
    m_cancelItem = menuItem(QStringLiteral("取消预订"), QStringLiteral("mnuQXYD"), Qt::Key_F4, m_cancel);
    // With ActionsContextMenu, the three actions form the right-click menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *v = new QVBoxLayout(this);
    v->addWidget(cardBox);
    v->addWidget(box);
    v->addLayout(forms::buttonRow({m_reserve, m_cancel, m_open, m_close}));
    v->addWidget(m_status);
    forms::enterMovesFocus(this);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The countdown is not refreshed while a long job runs.
        if (!longjob::running())
            guard::run(m_ctx, QStringLiteral("预订"), [this] { tick(); });
    });
    // Starts in the unreserved state until load finds a reservation.
    showHeld(false);
}

void TfrmKHYD::showHeld(bool held) {
    // Each action by its own right: reserving, changing and cancelling 1004, opening the bill 1001.
    // The actions check again when they run.
    const bool reserving = m_ctx.HasPermission(reservations::kPurview);
    const bool opening = m_ctx.HasPermission(billing::kOpenPurview);
    m_reserve->setText(held ? QStringLiteral("修改(&F2)") : QStringLiteral("预订(&F2)"));
    m_reserve->setAccessibleName(forms::plainCaption(m_reserve->text()));
    m_reserve->setEnabled(reserving);
    m_reserveItem->setText(held ? QStringLiteral("修改") : QStringLiteral("预订"));
    m_reserveItem->setEnabled(reserving);
    // Cancelling and opening are shown only while a reservation is held. The menu items are
    // disabled instead, because they have no visibility here.
    m_cancel->setVisible(held);
    m_cancel->setEnabled(reserving);
    m_open->setVisible(held);
    m_open->setEnabled(opening);
    m_openItem->setEnabled(held && opening);
    m_cancelItem->setEnabled(held && reserving);
    m_state->setText(held ? QStringLiteral("已经预订") : QStringLiteral("尚未预订"));
}

bool TfrmKHYD::load(const QString &card) {
    // Everything is reset first, so a card without a reservation starts from now, one guest and
    // the default grace, with no reservation number.
    for (QLabel *l : {m_card, m_cardType, m_room, m_roomName})
        l->clear();
    for (QLineEdit *e : {m_name, m_phone, m_mobile, m_note})
        e->clear();
    const QDateTime now = m_ctx.clock->now();
    m_guests->setValue(1);
    m_date->setDate(now.date());
    m_time->setTime(now.time());
    m_grace->setValue(reservations::kDefaultGrace);
    m_number.clear();
    m_billed = false;
    showHeld(false);

    const reservations::Opened o = reservations::open(m_ctx.database(), card);
    // A refused read is shown and false is returned; ShowReservation then gives the card back.
    if (!outcome::show(m_ctx, this, o.outcome))
        return false;
    // The card's number, state and bill as read here are kept for reserve and for releasing the
    // card later.
    m_cardNo = o.card.no;
    m_readState = o.card.state;
    m_readHolds = o.card.bill;
    m_card->setText(o.card.no);
    m_cardType->setText(o.card.name);
    m_room->setText(o.card.room);
    m_roomName->setText(o.card.roomName);
    if (o.missing)
        m_ctx.prompts->info(QStringLiteral("没有对应的预订单号!"));
    if (o.reservation) {
        const reservations::Reservation &r = *o.reservation;
        m_name->setText(r.name);
        // The guest count comes from the card row, not from the reservation.
        m_guests->setValue(o.card.guests);
        const QDate d = QDate::fromString(r.date, QStringLiteral("yyyy-MM-dd"));
        // A date or time that does not parse leaves today's date or the current time in place.
        if (d.isValid())
            m_date->setDate(d);
        const QTime t = parseTime(r.time);
        if (t.isValid())
            m_time->setTime(t);
        m_phone->setText(r.phone);
        m_mobile->setText(r.mobile);
        m_note->setText(r.note);
        m_grace->setValue(r.grace);
        m_number = r.number;
        showHeld(true);
    }
    // The status is filled at once, and the timer then refreshes it every second.
    tick();
    m_timer->start();
    return true;
}

void TfrmKHYD::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Each show puts the cursor in the name box with its text selected, ready to be typed over.
    m_name->setFocus();
    m_name->selectAll();
}

QString TfrmKHYD::statusText() const {
    return m_status->text();
}

void TfrmKHYD::tick() {
    // Reads the date and time edits as they stand, so the operator's changes appear in the
    // countdown within a second.
    m_status->setText(
        reservations::countdown(QDateTime(m_date->date(), m_time->time()), m_grace->value(), m_ctx.clock->now()));
}

void TfrmKHYD::reserve() {
    reservations::Request r;
    r.card = m_card->text();
    // The card state and bill are the ones read at load; they are not read again here.
    r.cardState = m_readState;
    r.cardHolds = m_readHolds;
    r.number = m_number;
    r.name = m_name->text();
    r.guests = m_guests->value();
    r.date = m_date->date();
    r.time = m_time->time();
    r.phone = m_phone->text();
    r.mobile = m_mobile->text();
    r.note = m_note->text();
    r.grace = m_grace->value();
    const Outcome o = reservations::reserve(m_ctx, r);
    if (!outcome::show(m_ctx, this, o))
        return;
    // m_number becomes the outcome's value, the reservation's number, before the dialog is
    // accepted.
    m_number = o.value;
    showHeld(true);
    accept();
}

void TfrmKHYD::cancelReservation() {
    const Outcome o = reservations::cancel(m_ctx, m_card->text(), m_number,
                                           confirmThroughPrompts(m_ctx, Prompts::Button::Yes, kSystemTitle));
    if (!outcome::show(m_ctx, this, o))
        return;
    m_number.clear();
    showHeld(false);
    accept();
}

void TfrmKHYD::openBill() {
    // Before the question: an operator who may not open a bill is not asked to confirm one.
    if (!outcome::show(m_ctx, this, navigation::permit(m_ctx, billing::kOpenPurview)))
        return;
    // Without a reservation number there is nothing to open, and nothing is shown.
    if (m_number.isEmpty())
        return;
    if (!m_ctx.prompts->question(kSystemTitle, Prompts::Icon::Information, QStringLiteral("确认开单消费?"),
                                 Prompts::Button::Yes))
        return;
    // arrive takes the card number read at load and the held reservation number.
    const Outcome o = reservations::arrive(m_ctx, m_cardNo, m_number);
    if (!outcome::show(m_ctx, this, o))
        return;
    // m_billed keeps finish from releasing the card and tells ShowReservation to open the
    // consumption window.
    m_billed = true;
    accept();
}

void TfrmKHYD::finish() {
    m_timer->stop();
    // Releases the claim on the card at most once: m_released stops a second release when done and
    // ShowReservation both call finish. A billed card, a held reservation or a window that never
    // loaded a card number skips the release.
    if (!m_released && !m_billed && !holdsReservation() && !m_cardNo.isEmpty()) {
        m_released = true;
        guard::run(m_ctx, QStringLiteral("预订"),
                   [this] { reservations::release(m_ctx.database(), m_cardNo, m_readState, m_readHolds); });
    }
}

void TfrmKHYD::done(int result) {
    // finish runs before QDialog::done, so accept, reject and Esc all stop the timer and release
    // the card.
    finish();
    QDialog::done(result);
}

int ShowReservation(AppContext &ctx, const QString &card, QWidget *parent) {
    int result = QDialog::Rejected;
    bool billed = false;
    bool shown = false;
    // The window lives only inside the guarded call, so it is destroyed before the consumption
    // window opens.
    const bool ran = guard::run(ctx, QStringLiteral("预订"), [&] {
        TfrmKHYD w(ctx, parent);
        if (!w.load(card))
            return;
        shown = true;
        result = modal::exec(w);
        // finish is called again after exec; the stopped timer and m_released mean the repeat
        // releases nothing a second time.
        w.finish();
        billed = w.billed();
    });
    // A claim the window never took over is given back; a reserved card keeps its reservation.
    if (!ran || !shown)
        guard::run(ctx, QStringLiteral("预订"),
                   [&] { reservations::release(ctx.database(), card, handcards::Opened, QString()); });
    if (billed)
        guard::run(ctx, QStringLiteral("开单消费"), [&] {
            // The consumption permission is checked at this moment; without it only
            // kNoConsumptionText is shown.
            if (ctx.HasPermission(consumption::kPurview))
                ShowConsumption(ctx, card, parent);
            else
                ctx.prompts->info(kNoConsumptionText);
        });
    // The dialog's result, or Rejected when the dialog never ran.
    return result;
}
