// Loss report: a card in use reported lost, or a lost card in use again.
#pragma once

#include "members/cardlistwindow.h"

class QRadioButton;

// "卡挂失/取消挂失操作": the choice 操作方式 ("卡挂失" or "取消挂失") lists the cards in use or the
// lost ones; 确定(&S) changes the grid's current card, then the list is searched again with an
// empty box.
class TfrmHYKGSJGOP : public CardListWindow {
    Q_OBJECT
public:
    explicit TfrmHYKGSJGOP(AppContext &ctx, QWidget *parent = nullptr);
    void confirmClicked(); // 确定(&S)
    bool reporting() const;

protected:
    RowSet rows(int field, const QString &value) override;

private:
    void choiceChanged();
    QRadioButton *m_report, *m_cancel;
};
