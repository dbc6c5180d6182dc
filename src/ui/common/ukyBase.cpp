// The list window frame: a toolbar over a read-only grid, for the settings lists.
#include "common/ukyBase.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/gridprinter.h"
#include "common/listpage.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Starts from KyKind's defaults and changes only what the code's kind differs in. An unknown or
// empty code keeps the full default toolbar and an empty print title.
KyKind kyKind(const QString &code) {
    KyKind k;
    k.code = code;
    // Several titles are padded with these 26 trailing blanks, and the operator list with 16.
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
        // CXCZLOGGL hides add and delete and relabels the modify button as 导出; the handler behind
        // it stays modifyClicked.
        k.addVisible = false;
        k.deleteVisible = false;
        k.modifyCaption = QStringLiteral("导出");
        k.printTitle = QStringLiteral("操 作 日 志-览 表") + blanks26;
    } else if (code == QStringLiteral("XTFWYGL")) {
        k.printTitle = QStringLiteral("服 务 员 信 息 表") + blanks26;
    }
    return k;
}

// Tools are added in toolbar order, and each calls a virtual handler except close, which rejects
// the window. setKind({}) at the end applies the default kind to the toolbar.
TfrmkyBase::TfrmkyBase(AppContext &ctx, QWidget *parent) : WindowBase(ctx, parent), m_page(new ListPage(ctx, this)) {
    setObjectName(QStringLiteral("TfrmkyBase"));
    setLoadCaption(QStringLiteral("刷新列表"));
    m_page->toolBar()->setObjectName(QStringLiteral("ToolBar1"));
    m_add = m_page->addTool({QStringLiteral("增加"), QStringLiteral("tbtnAdd"), [this] { addClicked(); }});
    m_modify = m_page->addTool({QStringLiteral("修改"), QStringLiteral("tbtnModify"), [this] { modifyClicked(); }});
    m_del = m_page->addTool({QStringLiteral("删除"), QStringLiteral("tbtndel"), [this] { deleteClicked(); }});
    m_other = m_page->addTool({QStringLiteral("其它设置"), QStringLiteral("tbtnOther"), [this] { otherClicked(); }});
    m_print = m_page->addTool({QStringLiteral("打印"), QStringLiteral("tbtnPrint"), [this] { printClicked(); }});
    m_back = m_page->addTool({QStringLiteral("关闭"), QStringLiteral("tbtnBack"), [this] { reject(); }});
    m_page->toolBar()->addSeparator();
    // The grid's object name is the same for every kind.
    m_page->grid()->setObjectName(QStringLiteral("DBGridEh1"));

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(6, 4, 6, 6);
    v->addWidget(m_page);
    resize(760, 480);
    setKind({});
}

DataGrid *TfrmkyBase::grid() const {
    return m_page->grid();
}

QToolBar *TfrmkyBase::toolBar() const {
    return m_page->toolBar();
}

void TfrmkyBase::setKind(const QString &code) {
    m_kind = kyKind(code);
    // Only add, delete and the extra button change visibility; modify, print and close stay shown.
    // Captions are set on every call, so a later call with another code restores them.
    m_page->setToolVisible(m_add, m_kind.addVisible);
    m_page->setToolVisible(m_del, m_kind.deleteVisible);
    m_page->setToolVisible(m_other, m_kind.otherVisible);
    m_page->setToolCaption(m_modify, m_kind.modifyCaption);
    m_page->setToolCaption(m_other, m_kind.otherCaption);
}

QStringList TfrmkyBase::printTitleLines() const {
    return {m_kind.printTitle, QString(16, QLatin1Char(' '))};
}

void TfrmkyBase::printClicked() {
    gridprint::print(m_ctx, this, *grid(), printTitleLines()); // every row, not only those scrolled to
}
