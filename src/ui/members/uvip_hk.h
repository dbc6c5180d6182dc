// Card exchange: a card gets a new number, with its balance, points, type and history.
#pragma once

#include "common/windowbase.h"

class QComboBox;
class QLabel;
class QLineEdit;

// "换卡": find the old card (Enter in fedtoldkh, or 查询(&Q) and the card picker), see it on the
// panel, type the new number (digits only) and 确定(&S).
class Tfrmvip_hk : public WindowBase {
    Q_OBJECT
public:
    explicit Tfrmvip_hk(AppContext &ctx, QWidget *parent = nullptr);
    void findOldCard();    // Enter in fedtoldkh
    void pickClicked();    // 查询(&Q)
    void confirmClicked(); // 确定(&S)

protected:
    void placeOnFirstShow() override;
    void firstLoad() override;

private:
    void clearPanel();
    QComboBox *m_field;
    QLineEdit *m_old, *m_new;
    QLabel *m_cardId, *m_name, *m_balance, *m_score;
};
