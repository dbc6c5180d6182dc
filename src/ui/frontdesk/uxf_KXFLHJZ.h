// "正在结账": the money for a bill, from a member card, cash, a voucher, a cheque or a credit card.
#pragma once

#include "common/windowbase.h"
#include "frontdesk/checkout.h"

#include <optional>

class MoneyBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmKXFLHJZ : public WindowBase {
    Q_OBJECT
public:
    TfrmKXFLHJZ(AppContext &ctx, const checkout::Group &group, QWidget *parent = nullptr);

    // Filled by a successful 付款; paid is false until then.
    const checkout::Result &result() const { return m_result; }
    checkout::RoundingMode roundingMode() const { return m_mode; }

    void lookUpCard(); // 查询
    void pay();        // 付款
    void recalculate();

protected:
    void firstLoad() override;

private:
    enum class PayKind { Cash, Cheque, CreditCard };

    // The check boxes as a click leaves them (each recalculates).
    void cashClicked();
    void voucherClicked();
    void cardClicked();
    void chequeClicked();
    void creditClicked();
    void kindChosen(PayKind kind);
    void roundingChosen(checkout::RoundingMode mode);

    // Sets a check box and its amount box without asking for the focus.
    void setTender(QCheckBox *check, MoneyBox *amount, bool on);
    void setCard(bool on);
    void setCredit(bool on);
    void clearMember();
    checkout::Tenders tenders() const;

    checkout::Group m_group;
    checkout::RoundingMode m_mode = checkout::RoundingMode::None;
    std::optional<checkout::Card> m_card;
    checkout::Result m_result;

    QLabel *m_zdh, *m_xfje, *m_yfje, *m_zfje, *m_zl, *m_jf, *m_djq;
    QLabel *m_hykh, *m_hyxm, *m_kzk, *m_ye, *m_customerId, *m_conCustId, *m_kjf;
    QCheckBox *m_chkXJ, *m_chkDJQ, *m_chkHYK, *m_chkZP, *m_chkXYK, *m_chkFP, *m_chkDYXP;
    MoneyBox *m_xj, *m_voucher, *m_hyk, *m_zp, *m_xyk;
    QLineEdit *m_cardNo, *m_creditNo;
    QPushButton *m_qry, *m_fk, *m_cancel;
    QRadioButton *m_kindCash, *m_kindCheque, *m_kindCredit;
    QRadioButton *m_noRounding, *m_truncate, *m_halfEven;
};

// Shows the payment window for the group; the result says whether it was paid and how.
checkout::Result ShowPayment(AppContext &ctx, const checkout::Group &group, QWidget *parent);
