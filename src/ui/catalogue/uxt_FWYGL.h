// The attendant list: attendants on the list window frame, with add, modify and delete.
#pragma once

#include "common/ukyBase.h"

// "服务员管理": the attendant list on the list window frame (kind "XTFWYGL").
class Tfrmxt_FWYGL : public TfrmkyBase {
    Q_OBJECT
public:
    explicit Tfrmxt_FWYGL(AppContext &ctx, QWidget *parent = nullptr);

    void refresh() override;
    void addClicked() override;
    void modifyClicked() override;
    void deleteClicked() override;

protected:
    void firstLoad() override;

private:
    void applyFilter();
    bool openDialog(const QString &mode, const QString &number);
};
