// Card upgrade: another card type for a card, whatever its state.
#pragma once

#include "members/cardlistwindow.h"

// "卡升级": find cards, pick one in the grid, choose the type it gets (ComboBolx), 确定(&S).
class Tfrmvip_ksj : public CardListWindow {
    Q_OBJECT
public:
    explicit Tfrmvip_ksj(AppContext &ctx, QWidget *parent = nullptr);
    void confirmClicked(); // 确定(&S)

protected:
    RowSet rows(int field, const QString &value) override;
    void placeOnFirstShow() override { WindowBase::placeOnFirstShow(); }
    void firstLoad() override;

private:
    QComboBox *m_type;
};
