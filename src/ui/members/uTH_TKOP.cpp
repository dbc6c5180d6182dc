// Card return: the card taken back and its balance paid out.
#include "members/uTH_TKOP.h"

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

// The window builds on CardListWindow with the return field captions as its search fields, and
// cardListColumns(true) sets the grid's columns.
TfrmTH_TKOP::TfrmTH_TKOP(AppContext &ctx, QWidget *parent)
    : CardListWindow(ctx, cardlife::returnFieldCaptions(), parent) {
    setObjectName(QStringLiteral("TfrmTH_TKOP"));
    setWindowTitle(QStringLiteral("会员退卡操作"));
    grid()->gridModel()->setColumns(cardListColumns(true));
    setCardCaption(QStringLiteral("当前要退的会员卡号:"));

    // A group holding one radio button, checked from the start, so returning the card is the only
    // operation offered.
    auto *choice = new QGroupBox(QStringLiteral("操作方式"), this);
    choice->setObjectName(QStringLiteral("RadioGroup1"));
    auto *only = new QRadioButton(QStringLiteral("退卡"), choice);
    only->setObjectName(QStringLiteral("rbTK"));
    only->setChecked(true);
    auto *h = new QHBoxLayout(choice);
    h->addWidget(only);
    h->addStretch();
    topLayout()->addWidget(choice);

    auto *ok = forms::button(QStringLiteral("确定(&O)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&C)"), QStringLiteral("btnCancel"), this);
    bottomRow()->addWidget(ok);
    bottomRow()->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &TfrmTH_TKOP::confirmClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Every list the base window asks for comes from cardlife::search with Purpose::Return, run
// against the context's database.
RowSet TfrmTH_TKOP::rows(int field, const QString &value) {
    return cardlife::search(m_ctx.database(), cardlife::Purpose::Return, field, value);
}

// The return runs inside guard::run with the window title; when the guard reports failure the
// handler stops without showing an outcome. returnCard gets whether the list is empty, the typed
// card number, and a confirmation that asks through the prompts with Yes.
void TfrmTH_TKOP::confirmClicked() {
    Outcome o;
    if (!guard::run(m_ctx, windowTitle(), [&] {
            o = cardlife::returnCard(m_ctx, listEmpty(), m_card->text(),
                                     confirmThroughPrompts(m_ctx, Prompts::Button::Yes, QStringLiteral("系统提示")));
        }))
        return;
    // A successful outcome closes the window with OK. A failure whose message equals
    // cardlife::changedMessage() re-runs the search.
    if (outcome::show(m_ctx, this, o))
        accept();
    else if (o.message == cardlife::changedMessage())
        search(); // the list shows the card as it is now
}
