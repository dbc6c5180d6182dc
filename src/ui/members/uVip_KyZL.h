// The member list: members with their cards on the list window frame, with a quick find below.
#pragma once

#include "common/ukyBase.h"
#include "members/members.h"

class QComboBox;
class QLineEdit;

// "查询会员资料": members and their cards (kind "KYZLGL"); add, modify, delete, and the import.
class TfrmVip_KyZL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit TfrmVip_KyZL(AppContext &ctx, QWidget *parent = nullptr);

    // Re-opens the list without the quick find, as after a change.
    void refresh() override;
    void addClicked() override;
    void modifyClicked() override;
    void deleteClicked() override;
    // 导入: the members of a chosen workbook (.xls or .xlsx), a progress dialog while it runs.
    void otherClicked() override;
    // Enter in fedtValue: the list restricted to the chosen field starting with the typed value.
    void quickFind();

private:
    void load(const members::ListFilter &f);
    bool openDialog(const QString &mode, qint64 custId);

    QComboBox *m_field;
    QLineEdit *m_value;
};
