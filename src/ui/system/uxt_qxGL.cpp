// The permission window: the front-desk and back-office codes of one operator at a time.
#include "system/uxt_qxGL.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Item data role under which each entry keeps its integer permission code. fill stores the code
// there, while codes and tickForCurrentRow read it back, so all three must use this same role.
constexpr int kCodeRole = Qt::UserRole + 1;

// Builds one permission list. With top-to-bottom flow, wrapping and a fixed 150×22 grid, entries
// fill a column and then continue in the next one, and Adjust relays them out whenever the list is
// resized.
QListWidget *checkList(const QString &objectName, const QString &accessibleName, QWidget *parent) {
    auto *l = new QListWidget(parent);
    l->setObjectName(objectName);
    l->setAccessibleName(accessibleName);
    // Two columns of entries, filled top to bottom.
    l->setFlow(QListView::TopToBottom);
    l->setWrapping(true);
    l->setResizeMode(QListView::Adjust);
    l->setGridSize(QSize(150, 22));
    return l;
}

// "全选" and "取消全选" of one list: ticking one unticks the other and sets every entry.
void pairUp(QCheckBox *all, QCheckBox *none, QListWidget *list, const std::function<void(QListWidget *, bool)> &tick) {
    // Acts only when the box becomes ticked, so unticking "全选" by hand leaves the entries as they
    // are. clicked fires only on user action, not on setChecked, so clearing the partner box does
    // not run the partner's handler.
    QObject::connect(all, &QCheckBox::clicked, all, [=](bool on) {
        if (!on)
            return;
        none->setChecked(false);
        tick(list, true);
    });
    QObject::connect(none, &QCheckBox::clicked, none, [=](bool on) {
        if (!on)
            return;
        all->setChecked(false);
        tick(list, false);
    });
}
} // namespace

// m_startId names the operator to preselect. The grid stays empty here and is filled in firstLoad.
Tfrmxt_qxGL::Tfrmxt_qxGL(AppContext &ctx, const QString &userId, QWidget *parent)
    : WindowBase(ctx, parent), m_startId(userId) {
    setObjectName(QStringLiteral("Tfrmxt_qxGL"));
    setWindowTitle(QStringLiteral("权限管理"));
    setLoadCaption(QStringLiteral("打开权限管理"));

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setAccessibleName(QStringLiteral("请选择要授权的操作员:"));
    m_grid->gridModel()->setColumns(
        {{QStringLiteral("工号"), QStringLiteral("UserID")}, {QStringLiteral("姓名"), QStringLiteral("UserName")}});
    // Every change of the selected grid row reloads the ticks for that operator, wrapped in
    // guard::run with the window title.
    connect(m_grid, &DataGrid::currentDataRowChanged, this,
            [this] { guard::run(m_ctx, windowTitle(), [this] { tickForCurrentRow(); }); });
    auto *prompt = new QLabel(QStringLiteral("请选择要授权的操作员:"), this);
    prompt->setBuddy(m_grid);

    m_front = checkList(QStringLiteral("chklstQT"), QStringLiteral("前台操作权限"), this);
    m_back = checkList(QStringLiteral("chklstHT"), QStringLiteral("后台管理权限"), this);
    m_frontAll = forms::checkBox(QStringLiteral("全选"), QStringLiteral("chkQTAll"), this);
    m_frontNone = forms::checkBox(QStringLiteral("取消全选"), QStringLiteral("chkQTNone"), this);
    m_backAll = forms::checkBox(QStringLiteral("全选"), QStringLiteral("chkHTAll"), this);
    m_backNone = forms::checkBox(QStringLiteral("取消全选"), QStringLiteral("chkHTNone"), this);
    // Two boxes share each caption: announced by it, described by the list they serve.
    for (QCheckBox *box : {m_frontAll, m_frontNone})
        box->setAccessibleDescription(QStringLiteral("前台操作权限"));
    for (QCheckBox *box : {m_backAll, m_backNone})
        box->setAccessibleDescription(QStringLiteral("后台管理权限"));
    // tickAll is static, so its address converts directly to the std::function taking the list and
    // the tick state.
    pairUp(m_frontAll, m_frontNone, m_front, &Tfrmxt_qxGL::tickAll);
    pairUp(m_backAll, m_backNone, m_back, &Tfrmxt_qxGL::tickAll);

    auto group = [this](const QString &caption, QListWidget *list, QCheckBox *all, QCheckBox *none) {
        auto *g = new QGroupBox(caption, this);
        auto *v = new QVBoxLayout(g);
        v->addWidget(list);
        auto *h = new QHBoxLayout;
        h->addWidget(all);
        h->addWidget(none);
        h->addStretch();
        v->addLayout(h);
        return g;
    };

    auto *save = forms::button(QStringLiteral("保存(&S)"), QStringLiteral("btnSave"), this);
    auto *back = forms::button(QStringLiteral("返回(&E)"), QStringLiteral("btnBack"), this);
    connect(save, &QPushButton::clicked, this, &Tfrmxt_qxGL::save);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);

    auto *left = new QVBoxLayout;
    left->addWidget(prompt);
    left->addWidget(m_grid);
    auto *top = new QHBoxLayout;
    // The operator list and the front-desk group get stretch 1 each and the back-office group
    // stretch 2, so the back-office list gets half the width.
    top->addLayout(left, 1);
    top->addWidget(group(QStringLiteral("前台操作权限"), m_front, m_frontAll, m_frontNone), 1);
    top->addWidget(group(QStringLiteral("后台管理权限"), m_back, m_backAll, m_backNone), 2);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addLayout(forms::buttonRow({save, back}));
    resize(900, 560);
}

// Rebuilds a list from its permission entries. Each entry is user-checkable, starts unticked and
// carries its code; an operator's ticks are applied afterwards by tickForCurrentRow.
void Tfrmxt_qxGL::fill(QListWidget *list, const QVector<operators::Permission> &entries) {
    list->clear();
    for (const auto &p : entries) {
        auto *item = new QListWidgetItem(p.caption, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
        item->setData(kCodeRole, p.code);
    }
}

// Returns codes in list order. save calls it twice per list, once for every code shown (tickedOnly
// false) and once for the ticked ones, so savePermissions receives both sets.
QList<int> Tfrmxt_qxGL::codes(const QListWidget *list, bool tickedOnly) {
    QList<int> out;
    for (int i = 0; i < list->count(); ++i)
        if (!tickedOnly || list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->data(kCodeRole).toInt();
    return out;
}

void Tfrmxt_qxGL::tickAll(QListWidget *list, bool on) {
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void Tfrmxt_qxGL::firstLoad() {
    fill(m_front, operators::frontPermissions());
    // The back-office entries depend on the cardPasswords setting, so the list reflects the
    // setting at the moment the window first loads.
    fill(m_back, operators::backPermissions(m_ctx.settings.cardPasswords));
    GridModel *model = m_grid->gridModel();
    model->setRows(operators::listForPermissions(m_ctx.database()));
    // Defaults to the first row, or -1 when there are no operators. The loop keeps the last row
    // whose UserID equals m_startId ignoring case, so "qt001" selects a "QT001" row.
    int start = model->dataRowCount() > 0 ? 0 : -1;
    for (int r = 0; r < model->dataRowCount(); ++r)
        if (model->field(r, QStringLiteral("UserID")).toString().compare(m_startId, Qt::CaseInsensitive) == 0)
            start = r;
    if (start >= 0)
        m_grid->setCurrentDataRow(start);
    // Called directly because with an empty grid setCurrentDataRow is skipped, and the lists must
    // still show unticked.
    tickForCurrentRow();
}

void Tfrmxt_qxGL::tickForCurrentRow() {
    // Both lists are cleared first, so with no current row everything shows unticked, and no tick
    // is left over from the previous operator.
    tickAll(m_front, false);
    tickAll(m_back, false);
    const int row = m_grid->currentDataRow();
    if (row < 0)
        return;
    const auto g =
        operators::granted(m_ctx.database(), m_grid->gridModel()->field(row, QStringLiteral("UserID")).toString());
    // Ticks only entries whose code is in the granted set. Granted codes that have no entry in the
    // list are simply not shown.
    auto tick = [](QListWidget *list, const QSet<int> &held) {
        for (int i = 0; i < list->count(); ++i)
            if (held.contains(list->item(i)->data(kCodeRole).toInt()))
                list->item(i)->setCheckState(Qt::Checked);
    };
    tick(m_front, g.front);
    tick(m_back, g.back);
}

void Tfrmxt_qxGL::save() {
    const int row = m_grid->currentDataRow();
    // With no row selected, id and name are empty strings and are passed on as such.
    const QString id = row < 0 ? QString() : m_grid->gridModel()->field(row, QStringLiteral("UserID")).toString();
    const QString name = row < 0 ? QString() : m_grid->gridModel()->field(row, QStringLiteral("UserName")).toString();
    Outcome o;
    // A false result from guard::run leaves the window open. Otherwise outcome::show decides, and
    // the window is accepted only when it returns true.
    if (!guard::run(m_ctx, windowTitle(), [&] {
            o = operators::savePermissions(m_ctx, id, name, codes(m_front, false), codes(m_back, false),
                                           codes(m_front, true), codes(m_back, true), confirmThroughPrompts(m_ctx));
        }))
        return;
    if (outcome::show(m_ctx, this, o))
        accept();
}
