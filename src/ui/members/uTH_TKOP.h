// Card return: the card taken back and its balance paid out.
#pragma once

#include "members/cardlistwindow.h"

// "会员退卡操作": lists the cards not yet returned (the card number typed whole, the other fields
// as prefixes); 确定(&O) returns the grid's current card and closes the window with OK.
class TfrmTH_TKOP : public CardListWindow {
    Q_OBJECT
public:
    explicit TfrmTH_TKOP(AppContext &ctx, QWidget *parent = nullptr);
    void confirmClicked(); // 确定(&O)

protected:
    RowSet rows(int field, const QString &value) override;
};
