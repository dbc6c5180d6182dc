// The card issue window: a new card for a new or a registered member.
#pragma once

#include "common/windowbase.h"

class PhotoBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "发卡": the member part ("新增" a new member, or "选取" one through the member picker), the card
// part (number, type, bonus points, amount) and the staff member who handled it. Accepted after a
// successful issue.
class Tfrmvip_FK : public WindowBase {
    Q_OBJECT
public:
    explicit Tfrmvip_FK(AppContext &ctx, QWidget *parent = nullptr);

    void issueClicked();                             // 确定(&S)
    void pickMember();                               // "选取": the member picker
    void newMember();                                // "新增": empty member part
    qint64 chosenMember() const { return m_custId; } // 0 while none was picked

protected:
    void placeOnFirstShow() override;
    void showEvent(QShowEvent *e) override;

private:
    void loadTypes();
    void showMember(qint64 custId);
    void clipIdNumber();

    qint64 m_custId = 0;
    QRadioButton *m_new, *m_pick;
    QLineEdit *m_name, *m_idNumber, *m_mobile, *m_addr, *m_mail, *m_card, *m_handledBy;
    QComboBox *m_sex, *m_type;
    QDateEdit *m_birth;
    PhotoBox *m_photo;
    QSpinBox *m_points;
    QDoubleSpinBox *m_amount;
};

// Opens the window modally (the back-office tile).
void ShowCardIssue(AppContext &ctx, QWidget *parent = nullptr);
