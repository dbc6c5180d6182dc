// "顾客免单": the house waives the group's amount, on the word of a supervisor holding the permission.
#pragma once

#include "frontdesk/settledialog.h"

class TfrmKXFMD : public SupervisedDialog {
    Q_OBJECT
public:
    TfrmKXFMD(AppContext &ctx, const checkout::Group &group, QWidget *parent = nullptr);
    void ok() override;
};

// 1 when the group was settled as 免单, else 0.
int ShowFreeBillDialog(AppContext &ctx, const checkout::Group &group, QWidget *parent);
