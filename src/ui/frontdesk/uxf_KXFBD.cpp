// Merging bills: "消费并单管理", and the group window it shares with splitting.
#include "frontdesk/uxf_KXFBD.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSystemTitle = QStringLiteral("系统提示");

// Builds one of the two card lists. The third column holds the bill number hidden, so `entryOf`
// can read back a full entry from any row. Single selection makes `currentItem` the one row a move
// acts on.
QTreeWidget *cardList(const QString &objectName, const QString &name, QWidget *parent) {
    auto *t = new QTreeWidget(parent);
    t->setObjectName(objectName);
    t->setAccessibleName(name);
    t->setColumnCount(3);
    t->setHeaderLabels({QStringLiteral("手牌号"), QStringLiteral("开单时间"), QStringLiteral("账单号")});
    t->setColumnHidden(2, true); // the bill travels with the item, unseen
    t->setRootIsDecorated(false);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->setMinimumSize(220, 260);
    return t;
}

// Reads the columns back as card, time and bill, the same order `item()` writes them in, so a
// moved row keeps its bill for `save()`.
merge::Entry entryOf(const QTreeWidgetItem *i) {
    return {i->text(0), i->text(1), i->text(2)};
}

// Collects column 0 of each top-level row in list order; `groupCards` and `otherCards` report the
// lists this way.
QStringList captions(const QTreeWidget *t) {
    QStringList out;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        out << t->topLevelItem(i)->text(0);
    return out;
}

} // namespace

// The mode changes only captions and placement. In both modes, `moveIn` takes a row from `m_other`
// into `m_group` and `moveOut` does the reverse; only the arrows and the side each list sits on
// differ.
BillGroupWindow::BillGroupWindow(AppContext &ctx, merge::Mode mode, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_mode(mode) {
    const bool merging = mode == merge::Mode::Merge;
    m_main = forms::comboBox(QStringLiteral("cmbZCZ"), this);
    m_main->setEditable(false);
    m_main->setMinimumWidth(160);
    m_other = cardList(QStringLiteral("lvCZ"),
                       merging ? QStringLiteral("可以合并的手牌号") : QStringLiteral("已拆分的手牌号"), this);
    m_group = cardList(QStringLiteral("lvZCZ"),
                       merging ? QStringLiteral("已经并入的手牌号") : QStringLiteral("可拆分的手牌号"), this);
    // The arrows point the way the item goes: the group is on the right when merging, on the left
    // when splitting.
    m_add = forms::button(merging ? QStringLiteral(">>") : QStringLiteral("<<"), QStringLiteral("btnAdd"), this);
    m_remove = forms::button(merging ? QStringLiteral("<<") : QStringLiteral(">>"), QStringLiteral("btnRemove"), this);
    m_ok = forms::button(QStringLiteral("保存"), QStringLiteral("btnOK"), this);
    m_cancel = forms::button(QStringLiteral("取消"), QStringLiteral("btnCancel"), this);

    // Builds a column with a caption labelled for the list and the list below it, taking all spare
    // height.
    auto column = [this](const QString &heading, QTreeWidget *list) {
        auto *v = new QVBoxLayout;
        v->addWidget(forms::label(heading, list, this));
        v->addWidget(list, 1);
        return v;
    };
    auto *arrows = new QVBoxLayout;
    arrows->addStretch();
    // ">>" always sits above "<<". When merging that is `m_add` over `m_remove`; when splitting it
    // is the other way round.
    arrows->addWidget(merging ? m_add : m_remove);
    arrows->addWidget(merging ? m_remove : m_add);
    arrows->addStretch();
    auto *lists = new QHBoxLayout;
    // Merging puts the candidates on the left and the group on the right. Splitting swaps them, so
    // each arrow still points where its rows go.
    if (merging) {
        lists->addLayout(column(QStringLiteral("选择要合并的手牌号："), m_other), 1);
        lists->addLayout(arrows);
        lists->addLayout(column(QStringLiteral("已经并入的手牌号"), m_group), 1);
    } else {
        lists->addLayout(column(QStringLiteral("可拆分的手牌号"), m_group), 1);
        lists->addLayout(arrows);
        lists->addLayout(column(QStringLiteral("已经拆分的手牌号"), m_other), 1);
    }
    auto *top = new QHBoxLayout;
    top->addWidget(forms::label(QStringLiteral("选择主手牌号："), m_main, this));
    top->addWidget(m_main);
    top->addStretch();
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(lists, 1);
    v->addLayout(forms::buttonRow({m_ok, m_cancel}));

    // Wraps an action so a click or double-click runs it through `guard::run`, with a caption
    // naming the action.
    auto guarded = [this](const QString &what, const std::function<void()> &fn) {
        return [this, what, fn] { guard::run(m_ctx, what, fn); };
    };
    connect(m_add, &QPushButton::clicked, this, guarded(QStringLiteral("移入"), [this] { moveIn(); }));
    connect(m_remove, &QPushButton::clicked, this, guarded(QStringLiteral("移出"), [this] { moveOut(); }));
    connect(m_other, &QTreeWidget::itemDoubleClicked, this, guarded(QStringLiteral("移入"), [this] { moveIn(); }));
    connect(m_group, &QTreeWidget::itemDoubleClicked, this, guarded(QStringLiteral("移出"), [this] { moveOut(); }));
    connect(m_ok, &QPushButton::clicked, this, guarded(QStringLiteral("保存"), [this] { save(); }));
    // `reject` is overridden, so 取消 asks before dropping unsaved moves, just as Esc and the title
    // bar do.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // `activated` comes only from the user picking an entry, not from the calls in `load` that
    // refill the drop-down.
    connect(m_main, &QComboBox::activated, this, guarded(QStringLiteral("选择主手牌"), [this] { mainChosen(); }));
}

// Column order card, time, bill; `entryOf` depends on it.
QTreeWidgetItem *BillGroupWindow::item(const merge::Entry &e) {
    return new QTreeWidgetItem(QStringList{e.card, e.time, e.bill});
}

QString BillGroupWindow::mainCard() const {
    // Empty when the drop-down has no current entry, as after `load` when the loaded main card is
    // not among `mainCards`.
    return m_main->currentIndex() >= 0 ? m_main->currentText() : QString();
}

QStringList BillGroupWindow::groupCards() const {
    return captions(m_group);
}

QStringList BillGroupWindow::otherCards() const {
    return captions(m_other);
}

// Rebuilds everything from the database for `card`. The drop-down's signals are blocked while it
// is cleared and refilled. `m_changed` is reset at the end because the lists now match what is
// stored.
void BillGroupWindow::load(const QString &card) {
    m_group->clear();
    m_other->clear();
    const QSignalBlocker block(m_main);
    m_main->clear();
    const merge::Loaded l = merge::load(m_ctx.database(), card, m_mode);
    m_main->addItems(l.mainCards);
    // `indexOf` gives -1 when the main card is not listed, leaving no current entry. `mainCard()`
    // is then empty and `moveIn` refuses.
    m_main->setCurrentIndex(l.mainCards.indexOf(l.main));
    for (const merge::Entry &e : l.candidates)
        m_other->addTopLevelItem(item(e));
    for (const merge::Entry &e : l.group)
        m_group->addTopLevelItem(item(e));
    m_changed = false;
}

// The chosen card is read before anything else, because `save()` reloads and so refills the
// drop-down. `load(chosen)` then shows the group of the card just picked.
void BillGroupWindow::mainChosen() {
    const QString chosen = mainCard();
    if (m_changed && m_ctx.prompts->question(kSystemTitle, Prompts::Icon::Information,
                                             QStringLiteral("当前设置已经改变，是否保存修改?"), Prompts::Button::Yes))
        save();
    load(chosen);
}

void BillGroupWindow::moveIn() {
    QTreeWidgetItem *sel = m_other->currentItem();
    // A current item need not be selected, so both are required before anything moves.
    if (!sel || !sel->isSelected())
        return;
    // A row can only join a group once a main card is chosen; the refusal names the drop-down
    // cmbZCZ.
    if (mainCard().isEmpty()) {
        outcome::show(m_ctx, this, Outcome::refuse(QStringLiteral("请选择一个主手牌!"), QStringLiteral("cmbZCZ")));
        return;
    }
    // `takeTopLevelItem` detaches the row without deleting it. The same item, hidden bill
    // included, is appended at the end of the group.
    m_group->addTopLevelItem(m_other->takeTopLevelItem(m_other->indexOfTopLevelItem(sel)));
    m_changed = true;
}

void BillGroupWindow::moveOut() {
    QTreeWidgetItem *sel = m_group->currentItem();
    // The main card is recognised by its card text matching the drop-down's text.
    if (!sel || !sel->isSelected() || sel->text(0) == mainCard())
        return; // the main card stays in its group
    m_other->addTopLevelItem(m_group->takeTopLevelItem(m_group->indexOfTopLevelItem(sel)));
    m_changed = true;
}

// Collects the group's entries in list order and hands them to `merge::save`. A refusal is shown
// and the unsaved moves stay in place. On success the window reloads for the first group entry's
// card, so the lists show what was written, and then `merge::save`'s message is shown.
bool BillGroupWindow::save() {
    QList<merge::Entry> group;
    for (int i = 0; i < m_group->topLevelItemCount(); ++i)
        group << entryOf(m_group->topLevelItem(i));
    const Outcome o = merge::save(m_ctx, m_mode, mainCard(), group);
    if (!o.ok) {
        outcome::show(m_ctx, this, o);
        return false;
    }
    m_changed = false;
    load(group.first().card);
    m_ctx.prompts->message(kSystemTitle, Prompts::Icon::Information, o.message);
    return true;
}

// Closes without asking when nothing changed; otherwise only when the user confirms leaving
// without saving.
bool BillGroupWindow::mayClose() {
    return !m_changed ||
           m_ctx.prompts->question(kSystemTitle, Prompts::Icon::Information,
                                   QStringLiteral("当前设置已经改变，确定要不保存退出?"), Prompts::Button::Yes);
}

void BillGroupWindow::reject() {
    if (mayClose())
        QDialog::reject();
}

// The group window fixed to merge mode, with its own object name and title.
TfrmKXFBD::TfrmKXFBD(AppContext &ctx, QWidget *parent) : BillGroupWindow(ctx, merge::Mode::Merge, parent) {
    setObjectName(QStringLiteral("TfrmKXFBD"));
    setWindowTitle(QStringLiteral("消费并单管理"));
}

// `result` stays Rejected unless the guarded body reaches `modal::exec`. The window is built,
// loaded and run inside the guard.
int ShowMergeWindow(AppContext &ctx, const QString &card, QWidget *parent) {
    int result = QDialog::Rejected;
    guard::run(ctx, QStringLiteral("合并账单"), [&] {
        TfrmKXFBD w(ctx, parent);
        w.load(card);
        result = modal::exec(w);
    });
    return result;
}
