// SPDX-License-Identifier: GPL-3.0-or-later
// The reservation query window.
#pragma once

#include "common/querywindow.h"

class QDateEdit;
class QLineEdit;

// "预定信息查询": reservations by date, filling the working area.
class TfrmCX_YDXX : public QueryWindow {
    Q_OBJECT
public:
    explicit TfrmCX_YDXX(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void runQuery() override;
    void prepareFirstShow() override;

private:
    QLineEdit *m_number, *m_name, *m_phone, *m_mobile, *m_bookedBy, *m_handledBy;
    QDateEdit *m_from, *m_to;
};
