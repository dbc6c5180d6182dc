// Card upgrade: another card type for a card, whatever its state.
#include "members/uvip_ksj.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "members/cardlife.h"
#include "members/cardtypes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The base list window builds the search row from the upgrade field captions and calls rows() to
// fill the grid.
Tfrmvip_ksj::Tfrmvip_ksj(AppContext &ctx, QWidget *parent)
    : CardListWindow(ctx, cardlife::upgradeFieldCaptions(), parent) {
    setObjectName(QStringLiteral("Tfrmvip_ksj"));
    setWindowTitle(QStringLiteral("卡升级"));
    // cardListColumns(true) selects the column set this window shows for the found cards.
    grid()->gridModel()->setColumns(cardListColumns(true));
    setCardCaption(QStringLiteral("当前要升级的卡号:"));

    m_type = forms::comboBox(QStringLiteral("ComboBolx"), this);
    m_type->setMinimumWidth(160);
    auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("btnCancel"), this);
    bottomRow()->addWidget(forms::label(QStringLiteral("会员卡升级后类型:"), m_type, this));
    bottomRow()->addWidget(m_type);
    bottomRow()->addWidget(ok);
    bottomRow()->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, &Tfrmvip_ksj::confirmClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmvip_ksj::firstLoad() {
    // Shown by name, carried by key: a renamed type still upgrades to the one chosen.
    m_type->clear();
    for (const cardtypes::Choice &c : cardtypes::choices(m_ctx.database()))
        m_type->addItem(c.name, c.key);
    // No type is preselected. If the operator confirms without choosing, key -1 is sent and
    // cardlife::upgrade decides how to answer.
    m_type->setCurrentIndex(-1);
    m_box->setFocus();
}

// Called by the base window's search with the chosen field index and the typed text; the Upgrade
// purpose selects which cards the search returns.
RowSet Tfrmvip_ksj::rows(int field, const QString &value) {
    return cardlife::search(m_ctx.database(), cardlife::Purpose::Upgrade, field, value);
}

void Tfrmvip_ksj::confirmClicked() {
    // With nothing chosen the index is -1 and the key is -1. Otherwise the key is the data stored
    // in the chosen item.
    const qint64 key = m_type->currentIndex() < 0 ? -1 : m_type->currentData().toLongLong();
    Outcome o;
    if (!guard::run(m_ctx, windowTitle(),
                    [&] { o = cardlife::upgrade(m_ctx, currentCard(), key, confirmThroughPrompts(m_ctx)); }))
        return;
    // A rejected upgrade keeps the chosen type and the grid as they were, so the operator can
    // correct and retry.
    if (!outcome::show(m_ctx, this, o))
        return;
    // After a success the type choice is reset and the search runs again.
    m_type->setCurrentIndex(-1);
    search();
}
