// Opening a bill on a hand card: the "顾客开单" dialog and quick open.
#pragma once

#include "frontdesk/handcards.h"

#include <QDialog>

class AppContext;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "顾客开单": the card and its room, the number of guests and a note; opens the bill.
class TfrmKHKD : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKHKD(AppContext &ctx, QWidget *parent = nullptr);

    // Shows the card and its room; false (labels empty) when the card or its room is not found.
    bool load(const QString &card);
    // The state the card must still be in when the bill is written (the board's claim: opened).
    void setExpectedState(int state) { m_expected = state; }
    // btnKD: opens the bill; a refusal is shown and the dialog stays open.
    void openBill();

    bool opened() const { return m_opened; }
    bool goOnToConsumption() const { return m_goOn; }
    QString bill() const { return m_bill; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    AppContext &m_ctx;
    QLabel *m_card, *m_cardType, *m_room, *m_roomName;
    QSpinBox *m_guests;
    QLineEdit *m_note;
    QCheckBox *m_more;
    QPushButton *m_open;
    int m_expected = handcards::Opened;
    bool m_opened = false;
    bool m_goOn = false;
    QString m_bill;
};

// Shown when the operator may open bills but not enter consumption.
inline const QString kNoConsumptionText = QStringLiteral("开单成功！您没有消费下单的权限，不能进入消费。");

// The board's "客户开单" on a card it has claimed (opened, no bill): shows the dialog; a card
// given back unopened, however the dialog ends, is freed again. After opening with "增加消费" the
// consumption window follows. QDialog::Accepted when a bill was opened.
int OpenBillDialog(AppContext &ctx, const QString &card, QWidget *parent);

// Opens the bill with one guest and no note without showing the dialog, then goes on to
// consumption. The card must be in expectedState (free for the board's quick open, reserved for a
// reserved guest's arrival). True when a bill was opened; a refusal has been shown otherwise.
bool QuickOpenBill(AppContext &ctx, const QString &card, QWidget *parent, int expectedState = handcards::Free);
