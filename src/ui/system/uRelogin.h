// The shift handover window, opened from the front-desk board.
#pragma once

#include "system/handover.h"

#include <QDialog>

class AppContext;
class MoneyBox;
class QLabel;
class QLineEdit;

// "交接班管理": the operator's takings of the day by kind, the float left for the next shift and
// his password; 交班 marks the bills and records the handover.
class TfrmRelogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRelogin(AppContext &ctx, QWidget *parent = nullptr);

    void handOver(); // 交班(&J)
    const handover::Sheet &sheet() const { return m_sheet; }
    bool handedOver() const { return m_done; }

private:
    void load(); // reads the sheet and shows it
    void leftChanged();
    QLabel *amount(const QString &objectName);

    AppContext &m_ctx;
    handover::Sheet m_sheet;
    bool m_done = false;
    QLabel *m_at, *m_operator, *m_cash, *m_credit, *m_cheque, *m_voucher, *m_member, *m_charged, *m_free, *m_cancelled,
        *m_balance, *m_income, *m_turnover, *m_paidUp;
    MoneyBox *m_left;
    QLineEdit *m_password;
};

// Opens the window modally; 1 when the handover was written, otherwise 0.
int ShowShiftHandover(AppContext &ctx, QWidget *parent = nullptr);
