// "消费结账": a hand card's bill, with every bill merged into it, settled in one of four ways.
#pragma once

#include "common/windowbase.h"
#include "frontdesk/checkout.h"

class DataGrid;
class QLabel;
class QPushButton;

class Tfrmxf_KXFJZ : public WindowBase {
    Q_OBJECT
public:
    Tfrmxf_KXFJZ(AppContext &ctx, const checkout::Group &group, QWidget *parent = nullptr);

    const checkout::Group &group() const { return m_group; }
    DataGrid *grid() const { return m_grid; }

    void pay();        // fbtnOk "付款(&F3)"
    void credit();     // tbnGKGZ "顾客挂账"
    void freeBill();   // btnGKMD "顾客免单"
    void cancelBill(); // btnGKTD "顾客退单"

protected:
    void firstLoad() override;

private:
    // Every line of the group placed; else the refusal naming them is shown.
    bool allPlaced();
    // After a settlement: the receipt when the payment asked for it, the message, and the close.
    void settled(const QString &message, const checkout::Result *payment = nullptr);
    void printReceipts(const checkout::Result &payment);

    checkout::Group m_group;
    RowSet m_lines;
    DataGrid *m_grid;
    QPushButton *m_pay, *m_credit, *m_free, *m_cancelBill, *m_close;
};

// Opens the checkout window for the hand card's group; 1 when it was settled, 0 otherwise (a
// refusal to open has been shown).
int ShowCheckout(AppContext &ctx, const QString &handCard, QWidget *parent);
