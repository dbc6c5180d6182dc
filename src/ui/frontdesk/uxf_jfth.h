// The points exchange window.
#pragma once

#include "common/windowbase.h"

class DataGrid;
class QLabel;
class QLineEdit;
class QPushButton;

// "积分兑换": a member card's panel, the gifts its points can buy today (left), the card's
// exchanges of today (right). 兑换→ (or a double click on a gift) exchanges a gift, asking the
// quantity when stock is kept; ←取消 (or a double click on an exchange) takes back one unit. The
// card is found by Enter in the card box, or 查询(&Q) with the box empty opens the card picker.
class Tfrmxf_jfth : public WindowBase {
    Q_OBJECT
public:
    explicit Tfrmxf_jfth(AppContext &ctx, QWidget *parent = nullptr);

    void cardEntered();     // Enter in the card box
    void queryClicked();    // 查询(&Q)
    void exchangeClicked(); // 兑换→
    void cancelClicked();   // ←取消

protected:
    void placeOnFirstShow() override;
    void showEvent(QShowEvent *e) override;

private:
    void loadCard(const QString &typed);
    void clearPanel();
    void reloadLists();

    QLineEdit *m_card;
    QLabel *m_cardId, *m_name, *m_type, *m_balance, *m_points, *m_spent, *m_state;
    DataGrid *m_gifts, *m_exchanges;
    QPushButton *m_exchange;
    qint64 m_listPoints = 0; // the points the gift list was opened with
};

void ShowPointsExchange(AppContext &ctx, QWidget *parent);
