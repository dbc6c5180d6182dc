// "顾客免单": the house waives the group's amount, on the word of a supervisor holding the permission.
#include "frontdesk/uxf_KXFMD.h"

#include "common/modal.h"
#include "common/outcomeview.h"

TfrmKXFMD::TfrmKXFMD(AppContext &ctx, const checkout::Group &group, QWidget *parent)
    : SupervisedDialog(ctx, group, QStringLiteral("TfrmKXFMD"), QStringLiteral("顾客免单"), QStringLiteral("免单说明:"),
                       checkout::kPurviewFree, parent) {}

void TfrmKXFMD::ok() {
    settle(QStringLiteral("顾客免单"),
           [this] { return checkout::freeBill(m_ctx, m_group, supervisor(), note(), confirmThroughPrompts(m_ctx)); });
}

int ShowFreeBillDialog(AppContext &ctx, const checkout::Group &group, QWidget *parent) {
    TfrmKXFMD dialog(ctx, group, parent);
    return modal::exec(dialog) == QDialog::Accepted ? 1 : 0;
}
