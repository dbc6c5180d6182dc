// Reservations: "顾客预订", the reservation of one hand card.
#pragma once

#include <QDialog>

class AppContext;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QTimer;

// Creates, changes and cancels the reservation of one hand card, and turns it into a bill when
// the guest arrives. A one-second countdown on the application clock runs in the status line.
class TfrmKHYD : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKHYD(AppContext &ctx, QWidget *parent = nullptr);

    // Resets the fields and shows the card and its reservation; false (the message shown) when the
    // card or its room is not found.
    bool load(const QString &card);
    // 预订(&F2) / 修改(&F2): a refusal is shown and the window stays open; success closes it.
    void reserve();
    // 取消预订(F4).
    void cancelReservation();
    // 开单消费(F3): once confirmed the bill is opened and the window closes.
    void openBill();
    // The countdown's tick.
    void tick();

    bool holdsReservation() const { return !m_number.isEmpty(); }
    bool billed() const { return m_billed; }
    QString number() const { return m_number; }
    QString statusText() const;
    QTimer *countdownTimer() const { return m_timer; }

    // However the window closes: a card left without a reservation (the board's claim, or a
    // reserved card whose reservation was missing) is free again. Once only.
    void finish();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void showHeld(bool held);

    AppContext &m_ctx;
    QLabel *m_card, *m_cardType, *m_room, *m_roomName, *m_state, *m_status;
    QLineEdit *m_name, *m_phone, *m_mobile, *m_note;
    QSpinBox *m_guests, *m_grace;
    QDateEdit *m_date;
    QTimeEdit *m_time;
    QPushButton *m_reserve, *m_cancel, *m_open, *m_close;
    QAction *m_reserveItem, *m_openItem, *m_cancelItem;
    QTimer *m_timer;

    QString m_cardNo;
    int m_readState = 0; // the card as loaded
    QString m_readHolds;
    QString m_number; // the reservation held, empty when none
    bool m_billed = false;
    bool m_released = false;
};

// The board's 预订 (a free card it has claimed, or a reserved one) and 客户开单 on a reserved card.
// After the guest's arrival the consumption window follows. Whatever goes wrong, the card keeps
// the state it had before the board claimed it: a claim is given back, a reservation stays.
// QDialog::Accepted when the reservation was made, changed, cancelled or turned into a bill.
int ShowReservation(AppContext &ctx, const QString &card, QWidget *parent);
