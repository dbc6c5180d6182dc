// Loss report: a card in use reported lost, or a lost card in use again.
#include "members/uHYKGSJGOP.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "members/cardlife.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The search fields are cardlife::upgradeFieldCaptions, and the grid has no balance column.
TfrmHYKGSJGOP::TfrmHYKGSJGOP(AppContext &ctx, QWidget *parent)
    : CardListWindow(ctx, cardlife::upgradeFieldCaptions(), parent) {
    setObjectName(QStringLiteral("TfrmHYKGSJGOP"));
    setWindowTitle(QStringLiteral("卡挂失/取消挂失操作"));
    grid()->gridModel()->setColumns(cardListColumns(false));

    auto *choice = new QGroupBox(QStringLiteral("操作方式"), this);
    choice->setObjectName(QStringLiteral("RadioGroup1"));
    m_report = new QRadioButton(QStringLiteral("卡挂失"), choice);
    m_report->setObjectName(QStringLiteral("rbGS"));
    m_cancel = new QRadioButton(QStringLiteral("取消挂失"), choice);
    m_cancel->setObjectName(QStringLiteral("rbQXGS"));
    // 卡挂失 starts checked, which matches the caption set at the end of the constructor.
    m_report->setChecked(true);
    auto *h = new QHBoxLayout(choice);
    h->addWidget(m_report);
    h->addWidget(m_cancel);
    h->addStretch();
    topLayout()->addWidget(choice);

    auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("btnCancel"), this);
    bottomRow()->addWidget(ok);
    bottomRow()->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &TfrmHYKGSJGOP::confirmClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only m_report's toggled is connected. In this exclusive pair every switch changes m_report,
    // so choiceChanged runs once per switch, and the list is searched again for the other purpose.
    connect(m_report, &QRadioButton::toggled, this, [this] { choiceChanged(); });
    setCardCaption(QStringLiteral("当前要挂失的卡号:"));
}

bool TfrmHYKGSJGOP::reporting() const {
    return m_report->isChecked();
}

void TfrmHYKGSJGOP::choiceChanged() {
    setCardCaption(reporting() ? QStringLiteral("当前要挂失的卡号:") : QStringLiteral("当前要解挂的卡号:"));
    search();
}

RowSet TfrmHYKGSJGOP::rows(int field, const QString &value) {
    // The radio choice picks the search purpose, so the same box text lists cards in use or lost
    // cards.
    return cardlife::search(m_ctx.database(),
                            reporting() ? cardlife::Purpose::ReportLoss : cardlife::Purpose::CancelLoss, field, value);
}

void TfrmHYKGSJGOP::confirmClicked() {
    const auto action = reporting() ? cardlife::LossAction::Report : cardlife::LossAction::Cancel;
    Outcome o;
    if (!guard::run(m_ctx, windowTitle(), [&] {
            // The confirmation is asked through the prompts. When guard::run returns false, no
            // outcome is shown and the list is left as it is.
            o = cardlife::changeLoss(m_ctx, action, listEmpty(), m_card->text(), confirmThroughPrompts(m_ctx));
        }))
        return;
    outcome::show(m_ctx, this, o);
    // The list is refreshed on success, and also on the failing outcome whose message equals
    // cardlife::changedMessage().
    if (o.ok || o.message == cardlife::changedMessage())
        clearAndSearch(); // the list shows the cards as they are now
}
