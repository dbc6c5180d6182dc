// The gift stock intake dialog: takes a counted quantity of an exchange gift into stock.
#include "catalogue/uxf_addLPDepotSL.h"

#include "app/appcontext.h"
#include "catalogue/stock.h"
#include "catalogue/uxf_addItemDepotSL.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

// The gift is found by its name alone, and the stock field is made read-only and unfocusable
// inline instead of through a helper.
Tfrmxf_addLPDepotSL::Tfrmxf_addLPDepotSL(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmxf_addLPDepotSL"));
    setWindowTitle(QStringLiteral("礼品入库"));

    m_name = forms::lineEdit(QStringLiteral("fedtitemMC"), this);
    auto *top = new QGridLayout;
    forms::addRow(top, 0, 0, QStringLiteral("礼品名称:"), m_name);
    auto *hint = new QLabel(QStringLiteral("按回车键确认"), this);
    hint->setStyleSheet(QStringLiteral("color: #1F5FA8;"));
    top->addWidget(hint, 0, 2);
    top->setColumnStretch(1, 1);

    auto *old = new QGroupBox(QStringLiteral("原库存"), this);
    m_stock = forms::lineEdit(QStringLiteral("fedtitemSL"), old);
    m_stock->setReadOnly(true);
    m_stock->setFocusPolicy(Qt::NoFocus);
    auto *og = new QGridLayout(old);
    forms::addRow(og, 0, 0, QStringLiteral("原有数量:"), m_stock);
    og->setColumnStretch(1, 1);

    m_qty = quantityBox(this);
    auto *qg = new QGridLayout;
    forms::addRow(qg, 0, 0, QStringLiteral(" 入库数量:"), m_qty);
    qg->setColumnStretch(1, 1);

    m_ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("退出(&E)"), QStringLiteral("btnCancel"), this);
    auto *buttons = forms::buttonRow({m_ok, cancel});

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 12);
    v->addLayout(top);
    v->addWidget(old);
    v->addLayout(qg);
    v->addSpacing(6);
    v->addLayout(buttons);
    setMinimumWidth(340);
    // The stock shows "0" before any lookup, the same state ok() returns to after a save.
    m_stock->setText(QStringLiteral("0"));

    connect(m_ok, &QPushButton::clicked, this, &Tfrmxf_addLPDepotSL::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only Enter in the name field looks a gift up; there is no query button. ok() checks through
    // checkGiftIntake whether or not a lookup has run.
    connect(m_name, &QLineEdit::returnPressed, this, &Tfrmxf_addLPDepotSL::enterInName);
    forms::enterMovesFocus(this, {{m_qty}, m_ok});
}

// A failed guarded call changes nothing. A miss clears the name and shows the outcome. A match
// shows the stock with up to 15 significant digits and moves focus to the quantity.
void Tfrmxf_addLPDepotSL::enterInName() {
    double stock = 0;
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, QStringLiteral("查询礼品"),
                    [&] { o = catalogue::lookupGift(m_ctx.database(), m_name->text(), stock); }))
        return;
    if (!o) {
        m_name->clear();
        outcome::show(m_ctx, this, o);
        return;
    }
    m_stock->setText(QString::number(stock, 'g', 15));
    m_qty->setFocus();
}

// The name and quantity are read once at the start, so checkGiftIntake and addGiftStock receive
// the same values. All validation, including the quantity rule, comes from checkGiftIntake, and a
// false result from outcome::show stops before the confirmation.
void Tfrmxf_addLPDepotSL::ok() {
    const QString name = m_name->text();
    const int qty = m_qty->value();
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, windowTitle(), [&] { o = catalogue::checkGiftIntake(m_ctx.database(), name, qty); }))
        return;
    if (!outcome::show(m_ctx, this, o))
        return;
    if (!confirmThroughPrompts(m_ctx)(QStringLiteral("确认该礼品的入库数是<%1>吗?").arg(qty)))
        return;
    if (!guard::run(m_ctx, windowTitle(), [&] { catalogue::addGiftStock(m_ctx.database(), name, qty); }))
        return;
    // After a save, the stock display, quantity and name are reset and focus returns to the name,
    // ready for the next gift.
    m_stock->setText(QStringLiteral("0"));
    m_qty->setValue(0);
    m_name->clear();
    m_ctx.prompts->info(QStringLiteral("礼品入库完成!"));
    m_name->setFocus();
}
