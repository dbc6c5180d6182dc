// The item stock intake dialog: finds an item and takes a counted quantity into stock.
#include "catalogue/uxf_addItemDepotSL.h"

#include "app/appcontext.h"
#include "catalogue/stock.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

// Sets or clears a style sheet from the box's current value, so the colour follows the sign both
// ways. For example, -5 turns the text red, and a later 3 empties the style sheet so the default
// colour comes back.
void showQuantitySign(QSpinBox *box) {
    box->setStyleSheet(box->value() < 0 ? QStringLiteral("QSpinBox { color: red; }") : QString());
}

// Builds the quantity spin box that both intake dialogs use. It accepts values from -99999999 to
// 99999999, and each value change reruns showQuantitySign so the colour tracks the sign while the
// user types.
QSpinBox *quantityBox(QWidget *parent) {
    auto *b = new QSpinBox(parent);
    b->setObjectName(QStringLiteral("fedtSL"));
    b->setRange(-99999999, 99999999);
    b->setAlignment(Qt::AlignRight);
    // The box itself is the connection's context, so the connection goes away with the box.
    QObject::connect(b, &QSpinBox::valueChanged, b, [b] { showQuantitySign(b); });
    return b;
}

namespace {
// Display-only field: it is read-only and gets no keyboard focus, so Tab and clicks pass over it.
QLineEdit *readOnly(const QString &objectName, QWidget *parent) {
    auto *e = forms::lineEdit(objectName, parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// Uses up to 15 significant digits with no trailing zeros. For example, a stock of 12.5 shows as
// "12.5" and 40.0 shows as "40".
QString quantityText(double v) {
    return QString::number(v, 'g', 15);
}
} // namespace

Tfrmxf_addItemDepotSL::Tfrmxf_addItemDepotSL(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmxf_addItemDepotSL"));
    setWindowTitle(QStringLiteral("商品入库"));

    auto *search = new QGroupBox(QStringLiteral("查询条件"), this);
    m_code = forms::lineEdit(QStringLiteral("fedtitemTM"), search);
    m_name = forms::lineEdit(QStringLiteral("fedtitemMC"), search);
    auto *query = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), search);
    auto *sg = new QGridLayout(search);
    forms::addRow(sg, 0, 0, QStringLiteral("商品简称:"), m_code);
    forms::addRow(sg, 1, 0, QStringLiteral("商品名称:"), m_name);
    auto *hint = new QLabel(QStringLiteral("按回车键确认"), search);
    hint->setStyleSheet(QStringLiteral("color: #1F5FA8;"));
    sg->addWidget(hint, 0, 2);
    sg->addWidget(query, 1, 2);
    sg->setColumnStretch(1, 1);

    auto *old = new QGroupBox(QStringLiteral("原库存"), this);
    m_stock = readOnly(QStringLiteral("fedtitemSL"), old);
    m_itemName = readOnly(QStringLiteral("fedtXFXM"), old);
    m_unit = readOnly(QStringLiteral("fedtUnit"), old);
    auto *og = new QGridLayout(old);
    forms::addRow(og, 0, 0, QStringLiteral("原有数量:"), m_stock);
    forms::addRow(og, 1, 0, QStringLiteral("商品名称:"), m_itemName);
    forms::addRow(og, 2, 0, QStringLiteral("单    位:"), m_unit);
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
    v->addWidget(search);
    v->addWidget(old);
    v->addLayout(qg);
    v->addSpacing(6);
    v->addLayout(buttons);
    setMinimumWidth(380);
    // Puts the stock group into its no-match state, showing stock "0" instead of an empty field,
    // before any lookup has run.
    clearShown();

    // The query button throws away lookup's result. Only the Enter path uses it, to decide whether
    // focus moves on.
    connect(query, &QPushButton::clicked, this, [this] { lookup(); });
    connect(m_ok, &QPushButton::clicked, this, &Tfrmxf_addItemDepotSL::ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Each search field checks only its own text for emptiness and uses its own prompt. The lookup
    // itself still sends both fields.
    connect(m_code, &QLineEdit::returnPressed, this, [this] { enterInKey(m_code, QStringLiteral("请输入商品简称!")); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { enterInKey(m_name, QStringLiteral("请输入商品名称!")); });
    forms::enterMovesFocus(this, {{m_qty}, m_ok});
}

// Resets only the displayed item. The search fields are left to the callers, which clear them
// according to the lookup result.
void Tfrmxf_addItemDepotSL::clearShown() {
    m_stock->setText(QStringLiteral("0"));
    m_itemName->clear();
    m_unit->clear();
}

// An empty field gets a prompt and keeps focus, and no query runs. Otherwise focus moves to the
// quantity only when lookup finds a match.
void Tfrmxf_addItemDepotSL::enterInKey(QLineEdit *edit, const QString &emptyMessage) {
    if (edit->text().isEmpty()) {
        m_ctx.prompts->info(emptyMessage);
        edit->setFocus();
        return;
    }
    if (lookup())
        m_qty->setFocus();
}

// Looks up by both the code and the name text, then fills the read-only group from the match.
// m_found and m_key are reset first, so a miss or a failed guarded call leaves no stale key behind
// for ok(). The result is false both when guard::run fails and when the outcome is negative.
bool Tfrmxf_addItemDepotSL::lookup() {
    m_found = false;
    m_key = -1;
    catalogue::StockItem item;
    // On a miss, lookupStockItem sets clear to say which search fields to empty. None keeps both,
    // any other value clears the code, and Both also clears the name.
    catalogue::ClearKeys clear = catalogue::ClearKeys::None;
    Outcome o = Outcome::declined();
    if (!guard::run(m_ctx, QStringLiteral("查询商品"), [&] {
            o = catalogue::lookupStockItem(m_ctx.database(), m_code->text(), m_name->text(), item, clear);
        }))
        return false;
    if (!o) {
        clearShown();
        if (clear != catalogue::ClearKeys::None)
            m_code->clear();
        if (clear == catalogue::ClearKeys::Both)
            m_name->clear();
        outcome::show(m_ctx, this, o);
        return false;
    }
    m_found = true;
    m_key = item.id;
    m_stock->setText(quantityText(item.stock));
    m_itemName->setText(item.name);
    m_unit->setText(item.unit);
    return true;
}

// Repeats the lookup from the current search text instead of relying on an earlier one, so the key
// stored is always the one found just now. On a miss, this prompt and the focus move to the code
// field come after whatever lookup itself showed.
void Tfrmxf_addItemDepotSL::ok() {
    if (!lookup()) {
        m_ctx.prompts->info(QStringLiteral("请先输入商品名称!"));
        m_code->setFocus();
        return;
    }
    const int qty = m_qty->value();
    // Zero is the only quantity turned away here. Negative values go through, matching the red
    // display for corrections.
    if (qty == 0) {
        m_ctx.prompts->info(QStringLiteral("请输入商品入库数!"));
        m_qty->setFocus();
        return;
    }
    // Declining the confirmation saves nothing and keeps every input as typed.
    if (!confirmThroughPrompts(m_ctx)(QStringLiteral("确认该商品的入库数是<%1>吗?").arg(qty)))
        return;
    // Stores the quantity under m_key from the lookup at the top of ok(). If guard::run fails, the
    // inputs stay so the user can retry.
    if (!guard::run(m_ctx, windowTitle(), [&] { catalogue::addItemStock(m_ctx.database(), m_key, qty); }))
        return;
    // After a save, the key, quantity, shown stock and both search fields all return to the start
    // state, so the next intake needs a fresh lookup.
    m_found = false;
    m_key = -1;
    m_qty->setValue(0);
    clearShown();
    m_code->clear();
    m_name->clear();
    m_ctx.prompts->info(QStringLiteral("商品入库完成!"));
    m_code->setFocus();
}
