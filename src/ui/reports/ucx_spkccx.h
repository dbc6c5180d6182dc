// SPDX-License-Identifier: GPL-3.0-or-later
// The stock query window: items and exchange gifts with their stock.
#pragma once

#include "common/querywindow.h"

class QComboBox;
class QLineEdit;

// "库存查询": the items tab and the gifts tab; only the tab in front is queried.
class Tfrmcx_spkccx : public QueryWindow {
    Q_OBJECT
public:
    explicit Tfrmcx_spkccx(AppContext &ctx, QWidget *parent = nullptr);

    void exportData() override;

protected:
    void runQuery() override;

private:
    void tabChanged(int index);

    QComboBox *m_field;
    QLineEdit *m_value;
};
