// The operator list: operators on the list window frame, with their permissions.
#pragma once

#include "common/ukyBase.h"

// "操作员管理": the operators (kind "XTCZYGL"); add, modify, delete and 权限设置.
class Tfrmxt_CZYGL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit Tfrmxt_CZYGL(AppContext &ctx, QWidget *parent = nullptr);

    void refresh() override;
    void addClicked() override;
    void modifyClicked() override;
    void deleteClicked() override;
    void otherClicked() override; // 权限设置

private:
    QString currentId() const;
};
