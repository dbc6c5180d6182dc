// The card-type list: card types on the list window frame, with add, modify and delete.
#pragma once

#include "common/ukyBase.h"

// "卡类型规则管理": the card types on the list window frame (kind "XFKLXGL").
class Tfrmxf_KLXGL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit Tfrmxf_KLXGL(AppContext &ctx, QWidget *parent = nullptr);

    void refresh() override;
    void addClicked() override;
    void modifyClicked() override;
    void deleteClicked() override;

private:
    void openDialog(const QString &mode, qint64 key);
};
