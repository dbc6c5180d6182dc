// Splitting bills: "消费拆单管理".
#include "frontdesk/uxf_KXFCD.h"

#include "common/guard.h"
#include "common/modal.h"

// The shared group window in split mode: the group list on the left, taken-out cards on the right.
TfrmKXFCD::TfrmKXFCD(AppContext &ctx, QWidget *parent) : BillGroupWindow(ctx, merge::Mode::Split, parent) {
    setObjectName(QStringLiteral("TfrmKXFCD"));
    setWindowTitle(QStringLiteral("消费拆单管理"));
}

// Same shape as `ShowMergeWindow`: Rejected unless the guarded body runs the window.
int ShowSplitWindow(AppContext &ctx, const QString &card, QWidget *parent) {
    int result = QDialog::Rejected;
    guard::run(ctx, QStringLiteral("拆分账单"), [&] {
        TfrmKXFCD w(ctx, parent);
        w.load(card);
        result = modal::exec(w);
    });
    return result;
}
