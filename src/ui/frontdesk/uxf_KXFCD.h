// Splitting bills: "消费拆单管理".
#pragma once

#include "frontdesk/uxf_KXFBD.h"

class TfrmKXFCD : public BillGroupWindow {
    Q_OBJECT
public:
    explicit TfrmKXFCD(AppContext &ctx, QWidget *parent = nullptr);
};

// The board's 拆分账单: the split window for the card (empty when none is selected), modal.
int ShowSplitWindow(AppContext &ctx, const QString &card, QWidget *parent);
