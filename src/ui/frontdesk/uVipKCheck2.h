// "卡验证" for a debt charged to a member card: the card and its password are both typed.
#pragma once

#include "frontdesk/uVipKCheck.h"

class TfrmVipKCheck2 : public CardCheckDialog {
    Q_OBJECT
public:
    explicit TfrmVipKCheck2(AppContext &ctx, QWidget *parent = nullptr);
    void ok() override;
    // The card that passed, empty until then.
    QString verifiedCard() const { return m_verified; }

private:
    QString m_verified;
};

// 1 and the card typed when the card is in use and its password matched; else another value and
// an empty card.
int VerifyCard2(AppContext &ctx, QString &card, QWidget *parent);
