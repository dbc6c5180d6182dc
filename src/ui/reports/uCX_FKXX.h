// The issued cards query window: cards issued in a date range.
#pragma once

#include "common/querywindow.h"

class QComboBox;
class QLineEdit;

// "发卡信息查询": cards issued in a date range, one per row.
class TfrmCX_FKXX : public QueryWindow {
    Q_OBJECT
public:
    explicit TfrmCX_FKXX(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void runQuery() override;

private:
    QLineEdit *m_card, *m_type, *m_name, *m_issuer;
    QComboBox *m_state;
};
