// The item dialog: adds or changes one consumption item with its commission rule.
#include "catalogue/uxf_AddXFXM.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// A two-decimal spin box read as exact money: its text, never its binary value.
Money spinMoney(const QDoubleSpinBox *b) {
    // For example, a spin box showing 12.5 is formatted as "12.50" and parsed from that text. A
    // failed parse yields a default Money.
    return Money::parse(QString::number(b->value(), 'f', 2)).value_or(Money());
}

// The box has two decimals and a range from 0 to max, so negative amounts cannot be entered.
QDoubleSpinBox *amountBox(const QString &objectName, double max, double step, QWidget *parent) {
    auto *b = new QDoubleSpinBox(parent);
    b->setObjectName(objectName);
    b->setDecimals(2);
    b->setRange(0, max);
    b->setSingleStep(step);
    b->setAlignment(Qt::AlignRight);
    return b;
}
} // namespace

// Any mode string other than "Modify" is treated as Add.
Tfrmxf_AddXFXM::Tfrmxf_AddXFXM(AppContext &ctx, const QString &mode, qint64 key, QWidget *parent)
    : QDialog(parent), m_ctx(ctx),
      m_mode(mode == QStringLiteral("Modify") ? catalogue::ItemMode::Modify : catalogue::ItemMode::Add), m_key(key) {
    setObjectName(QStringLiteral("Tfrmxf_AddXFXM"));
    setWindowTitle(m_mode == catalogue::ItemMode::Add ? QStringLiteral("新增商品") : QStringLiteral("修改商品"));

    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    m_name->setMaxLength(60);
    m_unit = forms::lineEdit(QStringLiteral("fedtDW"), this);
    m_unit->setMaxLength(20);
    m_price = amountBox(QStringLiteral("fedtDJ"), 99999999.99, 0.5, this);
    m_shortCode = forms::lineEdit(QStringLiteral("fedtTM"), this);
    m_shortCode->setMaxLength(30);
    m_category = forms::comboBox(QStringLiteral("cmbFLM"), this);
    m_service = forms::checkBox(QStringLiteral("是否为服务类"), QStringLiteral("chkFLLB"), this);
    m_service->setEnabled(false); // shows the category's flag only
    m_stockTracked = forms::checkBox(QStringLiteral("是否计算库存"), QStringLiteral("chkItemKCBZ"), this);

    auto *group = new QGroupBox(QStringLiteral("服务类商品提成设置:"), this);
    m_commission = forms::checkBox(QStringLiteral("服务类商品是否提成"), QStringLiteral("chkTCSZ"), group);
    m_rule1 = new QRadioButton(QStringLiteral("按商品总金额提成。     提成比:"), group);
    m_rule1->setObjectName(QStringLiteral("radiotcjeb1"));
    m_rule1->setAutoExclusive(false); // both are cleared when the box is unticked
    // The percentage rule is capped at 100; the per-unit amount uses the same cap as the price.
    m_value1 = amountBox(QStringLiteral("fedttcjeb1"), 100, 1, group);
    m_value1->setAccessibleName(QStringLiteral("提成比"));
    m_rule2 = new QRadioButton(QStringLiteral("按商品数量提成。   每数量提成:"), group);
    m_rule2->setObjectName(QStringLiteral("Radiotcjeb2"));
    m_rule2->setAutoExclusive(false);
    m_value2 = amountBox(QStringLiteral("fedttcjeb2"), 99999999.99, 1, group);
    m_value2->setAccessibleName(QStringLiteral("每数量提成"));
    auto *g = new QGridLayout(group);
    g->addWidget(m_commission, 0, 0, 1, 2);
    g->addWidget(m_rule1, 1, 0);
    g->addWidget(m_value1, 1, 1);
    g->addWidget(m_rule2, 2, 0);
    g->addWidget(m_value2, 2, 1);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    forms::addRow(grid, 0, 0, QStringLiteral("商品名称:"), m_name);
    grid->addWidget(forms::requiredMark(this), 0, 2);
    forms::addRow(grid, 1, 0, QStringLiteral("单    位:"), m_unit);
    forms::addRow(grid, 2, 0, QStringLiteral("单    价:"), m_price);
    forms::addRow(grid, 3, 0, QStringLiteral("商品简称:"), m_shortCode);
    forms::addRow(grid, 4, 0, QStringLiteral("商品分类:"), m_category);
    grid->addWidget(m_service, 4, 2);
    grid->addWidget(m_stockTracked, 5, 1);
    grid->setColumnStretch(1, 1);

    auto *okBtn = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("btnCancel"), this);
    connect(okBtn, &QPushButton::clicked, this, &Tfrmxf_AddXFXM::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = forms::buttonRow({okBtn, cancel});

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 14);
    v->addLayout(grid);
    v->addWidget(group);
    v->addSpacing(6);
    v->addLayout(buttons);
    setMinimumWidth(440);

    // Loading, before the dialog is shown.
    m_categories = catalogue::itemCategoryChoices(ctx.database());
    for (const auto &c : m_categories)
        m_category->addItem(c.name);
    m_category->setCurrentIndex(0);
    commissionToggled(false);
    m_commission->setEnabled(false);

    if (m_mode == catalogue::ItemMode::Modify) {
        if (const auto item = catalogue::loadItem(ctx.database(), key)) {
            m_name->setText(item->name);
            m_unit->setText(item->unit);
            m_shortCode->setText(item->shortCode);
            // The price is stored in fen; for example, 1250 fen is shown as 12.50.
            m_price->setValue(static_cast<double>(item->price.fen()) / 100);
            m_loadedShortCode = item->shortCode;
            m_stockTracked->setChecked(item->stockTracked);
            // Any nonzero rule other than 1 is treated as rule 2. The commission box is ticked
            // here whatever the category's flag is.
            if (item->rule != 0) {
                m_commission->setEnabled(true);
                m_commission->setChecked(true);
                commissionToggled(true);
                ruleChosen(item->rule == 1 ? 1 : 2);
                (item->rule == 1 ? m_value1 : m_value2)->setValue(static_cast<double>(item->ruleValue.fen()) / 100);
            }
            // The stored category is shown as it is; its flag does not change the stored rule.
            for (int i = 0; i < m_categories.size(); ++i)
                if (m_categories[i].code.compare(item->category, Qt::CaseInsensitive) == 0) {
                    m_category->setCurrentIndex(i);
                    m_service->setChecked(m_categories[i].service);
                    break;
                }
        }
    }

    // These signals are connected only after loading. Otherwise setCurrentIndex on a non-service
    // category would fire categoryChosen and untick the commission loaded from the record.
    connect(m_category, &QComboBox::currentIndexChanged, this, &Tfrmxf_AddXFXM::categoryChosen);
    connect(m_commission, &QCheckBox::toggled, this, &Tfrmxf_AddXFXM::commissionToggled);
    connect(m_rule1, &QRadioButton::clicked, this, [this] { ruleChosen(1); });
    connect(m_rule2, &QRadioButton::clicked, this, [this] { ruleChosen(2); });
    forms::enterMovesFocus(this);
}

// An index out of range, such as -1 for an empty list, counts as not a service category. Unticking
// commission fires commissionToggled, which clears the rules and disables them.
void Tfrmxf_AddXFXM::categoryChosen(int index) {
    const bool service = index >= 0 && index < m_categories.size() && m_categories[index].service;
    m_service->setChecked(service);
    if (!service)
        m_commission->setChecked(false);
    m_commission->setEnabled(service);
}

// The radio buttons are not auto-exclusive, so both must be unticked by hand. The rules and their
// values are enabled only while the box is ticked.
void Tfrmxf_AddXFXM::commissionToggled(bool on) {
    if (!on) {
        m_rule1->setChecked(false);
        m_rule2->setChecked(false);
    }
    for (QWidget *w : {static_cast<QWidget *>(m_rule1), static_cast<QWidget *>(m_value1),
                       static_cast<QWidget *>(m_rule2), static_cast<QWidget *>(m_value2)})
        w->setEnabled(on);
}

// This keeps the two rules exclusive by hand and zeroes the other rule's value. For example,
// choosing rule 1 unticks rule 2 and sets its value to 0.
void Tfrmxf_AddXFXM::ruleChosen(int rule) {
    m_rule1->setChecked(rule == 1);
    m_rule2->setChecked(rule == 2);
    (rule == 1 ? m_value2 : m_value1)->setValue(0);
}

// chosenRule is 1, 2, or 0 when neither rule is ticked. Both values are always passed, and the
// category is empty when no valid entry is chosen. If the guard fails, or outcome::show returns
// false, the dialog stays open.
void Tfrmxf_AddXFXM::save() {
    catalogue::ItemInput in;
    in.mode = m_mode;
    in.id = m_key;
    in.name = m_name->text();
    in.unit = m_unit->text();
    in.shortCode = m_shortCode->text();
    in.loadedShortCode = m_loadedShortCode;
    in.price = spinMoney(m_price);
    const int c = m_category->currentIndex();
    in.category = c >= 0 && c < m_categories.size() ? m_categories[c].code : QString();
    in.stockTracked = m_stockTracked->isChecked();
    in.commission = m_commission->isChecked();
    in.chosenRule = m_rule1->isChecked() ? 1 : m_rule2->isChecked() ? 2 : 0;
    in.percent = spinMoney(m_value1);
    in.perUnit = spinMoney(m_value2);
    Outcome o;
    if (!guard::run(m_ctx, windowTitle(), [&] { o = catalogue::saveItem(m_ctx, in); }))
        return;
    if (outcome::show(m_ctx, this, o))
        accept();
}
