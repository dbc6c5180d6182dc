// The operation log window: the whole log, export, print and clearing a range of days.
#include "system/uCZLogGL.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/gridprinter.h"
#include "common/listpage.h"
#include "common/outcomeview.h"
#include "reports/xlsxexport.h"
#include "system/oplogview.h"

#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QToolBar>

namespace {
QDateEdit *dateEdit(const QString &objectName, QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(objectName);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}
} // namespace

TfrmCZLogGL::TfrmCZLogGL(AppContext &ctx, QWidget *parent)
    : TfrmkyBase(ctx, parent), m_from(dateEdit(QStringLiteral("dpfrom"), this)),
      m_to(dateEdit(QStringLiteral("dpto"), this)) {
    setObjectName(QStringLiteral("TfrmCZLogGL"));
    setWindowTitle(QStringLiteral("操作日志"));
    setKind(QStringLiteral("CXCZLOGGL"));
    grid()->gridModel()->setColumns({
        {QStringLiteral("操作时间"), QStringLiteral("OpTime")},
        {QStringLiteral("操作员姓名"), QStringLiteral("UserName")},
        {QStringLiteral("功能模块"), QStringLiteral("PurviewID"), GridColumn::Text, false,
         [](const RowSet &rows, int row) {
             return oplogview::moduleCaption(rows.value(row, QStringLiteral("PurviewID")).toInt());
         }},
        {QStringLiteral("操作结果"), QStringLiteral("Result")},
        {QStringLiteral("详细描述"), QStringLiteral("Description")},
    });
    QToolBar *bar = toolBar();
    bar->addWidget(forms::label(QStringLiteral("从:"), m_from, bar));
    bar->addWidget(m_from);
    bar->addWidget(forms::label(QStringLiteral("到:"), m_to, bar));
    bar->addWidget(m_to);
    m_clear = page()->addTool({QStringLiteral("清除(&D)"), QStringLiteral("tbtnClear"), [this] { clearClicked(); }});
    resize(900, 520);
}

void TfrmCZLogGL::firstLoad() {
    const QDate today = m_ctx.clock->now().date();
    m_from->setDate(today.addDays(-30));
    m_to->setDate(today);
    refresh();
}

void TfrmCZLogGL::refresh() {
    // A page at a time as the list scrolls: the log only grows until someone clears it.
    grid()->gridModel()->setQuery(m_ctx.database(), oplogview::listQuery());
    if (grid()->gridModel()->dataRowCount() > 0)
        grid()->setCurrentDataRow(0);
}

QString TfrmCZLogGL::exportPath() const {
    return QDir(m_ctx.appDir).filePath(xlsx::workbookName(QStringLiteral("hycxczrz_data.xls")));
}

void TfrmCZLogGL::modifyClicked() {
    if (grid()->gridModel()->dataRowCount() == 0)
        return;
    if (!confirmThroughPrompts(m_ctx)(QStringLiteral("确认要导出操作日志吗？")))
        return;
    // The workbook takes every row, read forward through the list's query, not the pages shown.
    const QString path = exportPath();
    if (!gridexport::save(m_ctx, *grid(), path))
        return;
    // Without a program for workbooks the file is still there: say where.
    if (!m_ctx.prompts->openWithSystem(path))
        m_ctx.prompts->info(QStringLiteral("数据已导出到文件:\n") + QDir::toNativeSeparators(path));
}

void TfrmCZLogGL::clearClicked() {
    const Outcome o = oplogview::clear(m_ctx, m_from->date(), m_to->date(), confirmThroughPrompts(m_ctx));
    outcome::show(m_ctx, this, o);
    refresh();
}
