// "顾客退单": the group voided, on the word of a supervisor holding the permission.
#pragma once

#include "frontdesk/settledialog.h"

class TfrmKXFTD : public SupervisedDialog {
    Q_OBJECT
public:
    TfrmKXFTD(AppContext &ctx, const checkout::Group &group, QWidget *parent = nullptr);
    void ok() override;
};

// 1 when the group was settled as 退单, else 0.
int ShowCancelBillDialog(AppContext &ctx, const checkout::Group &group, QWidget *parent);
