#include "common/ukyBase.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/gridprinter.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

void centreOnClientArea(QWidget *w, const QRect &area) {
    if (!area.isValid())
        return;
    const int left = area.left() + (area.width() - w->width()) / 2 + 1;
    const int top = area.top() + (area.height() - w->height()) / 2;
    w->move(left, top);
}

KyKind kyKind(const QString &code) {
    KyKind k;
    k.code = code;
    const QString blanks26(26, QLatin1Char(' '));
    if (code == QStringLiteral("KYZLGL")) {
        k.otherVisible = true;
        k.otherCaption = QStringLiteral("导入");
        k.printTitle = QStringLiteral("会 员 资 料 信 息 表");
    } else if (code == QStringLiteral("XFKLXGL")) {
        k.printTitle = QStringLiteral("卡 类 型 信 息 表") + blanks26;
    } else if (code == QStringLiteral("XTCZYGL")) {
        k.otherVisible = true;
        k.otherCaption = QStringLiteral("权限设置");
        k.printTitle = QStringLiteral("操 作 员 信 息 表") + QString(16, QLatin1Char(' '));
    } else if (code == QStringLiteral("CXCZLOGGL")) {
        k.addVisible = false;
        k.deleteVisible = false;
        k.modifyCaption = QStringLiteral("导出");
        k.printTitle = QStringLiteral("操 作 日 志-览 表") + blanks26;
    } else if (code == QStringLiteral("XTFWYGL")) {
        k.printTitle = QStringLiteral("服 务 员 信 息 表") + blanks26;
    }
    return k;
}

TfrmkyBase::TfrmkyBase(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_toolBar(new QToolBar(this)), m_grid(new DataGrid(this)) {
    setObjectName(QStringLiteral("TfrmkyBase"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar1"));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_toolBar->setMovable(false);
    m_add = toolButton(QStringLiteral("增加"), QStringLiteral("tbtnAdd"));
    m_modify = toolButton(QStringLiteral("修改"), QStringLiteral("tbtnModify"));
    m_del = toolButton(QStringLiteral("删除"), QStringLiteral("tbtndel"));
    m_other = toolButton(QStringLiteral("其它设置"), QStringLiteral("tbtnOther"));
    m_print = toolButton(QStringLiteral("打印"), QStringLiteral("tbtnPrint"));
    m_back = toolButton(QStringLiteral("关闭"), QStringLiteral("tbtnBack"));
    connect(m_add, &QToolButton::clicked, this, [this] { addClicked(); });
    connect(m_modify, &QToolButton::clicked, this, [this] { modifyClicked(); });
    connect(m_del, &QToolButton::clicked, this, [this] { deleteClicked(); });
    connect(m_other, &QToolButton::clicked, this, [this] { otherClicked(); });
    connect(m_print, &QToolButton::clicked, this, [this] { printClicked(); });
    connect(m_back, &QToolButton::clicked, this, &QDialog::reject);
    m_toolBar->addSeparator();

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 6);
    v->setSpacing(4);
    v->addWidget(m_toolBar);
    v->addWidget(m_grid, 1);
    resize(760, 480);
    setKind({});
}

QToolButton *TfrmkyBase::toolButton(const QString &caption, const QString &name) {
    auto *b = new QToolButton(m_toolBar);
    b->setObjectName(name);
    b->setText(caption);
    b->setAccessibleName(caption);
    b->setAutoRaise(true);
    b->setMinimumWidth(56);
    m_toolBar->addWidget(b);
    return b;
}

void TfrmkyBase::setKind(const QString &code) {
    m_kind = kyKind(code);
    // The toolbar hosts the buttons through actions; showing and hiding goes through them.
    const auto setVisible = [this](QToolButton *b, bool on) {
        for (QAction *a : m_toolBar->actions())
            if (m_toolBar->widgetForAction(a) == b)
                a->setVisible(on);
    };
    setVisible(m_add, m_kind.addVisible);
    setVisible(m_del, m_kind.deleteVisible);
    setVisible(m_other, m_kind.otherVisible);
    m_modify->setText(m_kind.modifyCaption);
    m_modify->setAccessibleName(m_kind.modifyCaption);
    m_other->setText(m_kind.otherCaption);
    m_other->setAccessibleName(m_kind.otherCaption);
}

QStringList TfrmkyBase::printTitleLines() const {
    return {m_kind.printTitle, QString(16, QLatin1Char(' '))};
}

void TfrmkyBase::printClicked() {
    gridprint::preview(this, *m_grid, printTitleLines());
}

void TfrmkyBase::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    centreOnClientArea(this, m_ctx.clientArea);
    refresh();
}
