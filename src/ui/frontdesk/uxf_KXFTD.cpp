// "顾客退单": the group voided, on the word of a supervisor holding the permission.
#include "frontdesk/uxf_KXFTD.h"

#include "common/modal.h"
#include "common/outcomeview.h"

// Hands SupervisedDialog the window name, title and note caption, plus kPurviewCancel, the
// permission the supervisor must hold.
TfrmKXFTD::TfrmKXFTD(AppContext &ctx, const checkout::Group &group, QWidget *parent)
    : SupervisedDialog(ctx, group, QStringLiteral("TfrmKXFTD"), QStringLiteral("顾客退单"), QStringLiteral("退单说明:"),
                       checkout::kPurviewCancel, parent) {}

void TfrmKXFTD::ok() {
    // The supervisor and note come from the base dialog; settle runs checkout::cancelBill under
    // this caption.
    settle(QStringLiteral("顾客退单"),
           [this] { return checkout::cancelBill(m_ctx, m_group, supervisor(), note(), confirmThroughPrompts(m_ctx)); });
}

// Accepted maps to 1 and anything else to 0.
int ShowCancelBillDialog(AppContext &ctx, const checkout::Group &group, QWidget *parent) {
    TfrmKXFTD dialog(ctx, group, parent);
    return modal::exec(dialog) == QDialog::Accepted ? 1 : 0;
}
