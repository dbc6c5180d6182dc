// The card password reset window: one card or every card back to the initial password.
#include "members/uxt_mmcsh.h"

#include "app/appcontext.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "members/cardpasswords.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

Tfrmxt_mmcsh::Tfrmxt_mmcsh(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmxt_mmcsh"));
    setWindowTitle(QStringLiteral("密码初始化"));
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    auto *page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("TabSheet1"));
    tabs->addTab(page, QStringLiteral("卡密码初始化"));

    m_one = new QRadioButton(QStringLiteral("单个卡号"), page);
    m_one->setObjectName(QStringLiteral("rbOneCard"));
    m_all = new QRadioButton(QStringLiteral("所有卡号"), page);
    m_all->setObjectName(QStringLiteral("rbAllCards"));
    m_one->setChecked(true);
    m_card = forms::lineEdit(QStringLiteral("edtKH"), page);
    m_card->setMaxLength(30);
    m_initial = forms::lineEdit(QStringLiteral("edtKMM"), page);
    // Shown only: read-only and disabled, so the initial password can be neither typed over nor
    // focused.
    m_initial->setReadOnly(true);
    m_initial->setEnabled(false);
    // Read once when the window is built; if guard::run reports a failure the box stays empty and
    // the window still opens.
    guard::run(m_ctx, windowTitle(), [this] { m_initial->setText(cardpasswords::initialPassword(m_ctx.database())); });

    auto *choice = new QHBoxLayout;
    choice->addWidget(m_one);
    choice->addWidget(m_all);
    choice->addStretch();
    auto *grid = new QGridLayout(page);
    grid->addLayout(choice, 0, 0, 1, 2);
    forms::addRow(grid, 1, 0, QStringLiteral("卡    号:"), m_card);
    forms::addRow(grid, 2, 0, QStringLiteral("初始密码:"), m_initial);
    grid->setRowStretch(3, 1);

    auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), this);
    auto *exit = forms::button(QStringLiteral("退出(&E)"), QStringLiteral("btnExit"), this);
    connect(ok, &QPushButton::clicked, this, &Tfrmxt_mmcsh::confirmClicked);
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    // The two buttons share a parent and are auto-exclusive, so checking either one toggles m_one,
    // and this single connection covers both.
    connect(m_one, &QRadioButton::toggled, this, &Tfrmxt_mmcsh::choiceChanged);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 10);
    v->addWidget(tabs);
    v->addLayout(forms::buttonRow({ok, exit}));
    setMinimumWidth(360);
    forms::enterMovesFocus(this, {{m_card}, ok});
}

// The constructor never calls choiceChanged, so the first show sets the card box's enabled state
// and puts focus in it once the window is visible.
void Tfrmxt_mmcsh::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    choiceChanged();
}

void Tfrmxt_mmcsh::choiceChanged() {
    m_card->setEnabled(m_one->isChecked());
    if (m_one->isChecked())
        m_card->setFocus();
}

// The confirmation is fetched before the choice is read and is passed to whichever reset runs; a
// failure inside guard::run ends the click with the window unchanged.
void Tfrmxt_mmcsh::confirmClicked() {
    const Confirm confirm = confirmThroughPrompts(m_ctx);
    const bool one = m_one->isChecked();
    Outcome o;
    if (!guard::run(m_ctx, windowTitle(), [&] {
            o = one ? cardpasswords::resetCard(m_ctx, m_card->text(), confirm)
                    : cardpasswords::resetAllCards(m_ctx, confirm);
        }))
        return;
    if (!o.ok && o.message.isEmpty())
        return; // answered No
    // Resetting all cards closes the window once outcome::show returns true; a failure leaves it
    // open.
    if (!one) {
        if (outcome::show(m_ctx, this, o))
            accept();
        return;
    }
    // After a reset, and after an unknown number, the box is emptied for the next card.
    if (o.ok || o.focus == QStringLiteral("edtKH"))
        m_card->clear();
    // For one card the window stays open whatever happens, ready for the next number; any failure
    // other than an unknown number keeps the typed number for correction.
    outcome::show(m_ctx, this, o);
    m_card->setFocus();
}
