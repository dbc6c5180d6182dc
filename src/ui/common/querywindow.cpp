#include "common/querywindow.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/prompts.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/gridprinter.h"
#include "common/ukyBase.h"
#include "reports/xlsxexport.h"

#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QueryWindow::QueryWindow(AppContext &ctx, const QString &caption, const QStringList &titleLines,
                         const QString &exportName, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_titles(titleLines), m_exportName(exportName),
      m_filters(new QGroupBox(QStringLiteral("查询条件"), this)), m_filterLayout(new QGridLayout),
      m_grid(new DataGrid(this)) {
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_filters->setObjectName(QStringLiteral("grpCXTJ"));
    m_filterLayout->setHorizontalSpacing(8);
    m_filterLayout->setVerticalSpacing(6);
    auto *query = forms::button(QStringLiteral("查询(&Q)"), QStringLiteral("btnQuery"), this);
    auto *exp = forms::button(QStringLiteral("导出(&E)"), QStringLiteral("btnExport"), this);
    auto *prn = forms::button(QStringLiteral("打印(&P)"), QStringLiteral("btnPrint"), this);
    auto *quit = forms::button(QStringLiteral("退出(&C)"), QStringLiteral("btnExit"), this);
    connect(query, &QPushButton::clicked, this, &QueryWindow::query);
    connect(exp, &QPushButton::clicked, this, &QueryWindow::exportData);
    connect(prn, &QPushButton::clicked, this, &QueryWindow::print);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    auto *filterRow = new QHBoxLayout(m_filters);
    filterRow->addLayout(m_filterLayout);
    filterRow->addStretch();
    filterRow->addWidget(query, 0, Qt::AlignBottom);

    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    auto *buttons = forms::buttonRow({exp, prn, quit});
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->addWidget(m_filters);
    v->addWidget(m_grid, 1);
    v->addLayout(buttons);
    resize(820, 520);
}

QString QueryWindow::exportPath() const {
    return QDir(m_ctx.appDir).filePath(xlsx::workbookName(m_exportName));
}

void QueryWindow::query() {
    runQuery();
}

void QueryWindow::exportData() {
    if (m_grid->gridModel()->dataRowCount() == 0) {
        m_ctx.prompts->info(QStringLiteral("没有可导出项!"));
        return;
    }
    if (!m_ctx.prompts->ask(QStringLiteral("确认要导出数据吗？"), Prompts::Button::Yes))
        return;
    const QString path = exportPath();
    QString error;
    if (!xlsx::writeSheet(path, gridexport::titles(*m_grid), gridexport::rows(*m_grid), &error)) {
        m_ctx.prompts->error(error);
        return;
    }
    // Without a program for workbooks the file is still there: say where.
    if (!m_ctx.prompts->openWithSystem(path))
        m_ctx.prompts->info(QStringLiteral("数据已导出到文件:\n") + QDir::toNativeSeparators(path));
}

void QueryWindow::print() {
    gridprint::preview(this, *m_grid, m_titles, 13);
}

void QueryWindow::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    centreOnClientArea(this, m_ctx.clientArea);
    if (m_from) {
        const QDate today = m_ctx.clock->now().date();
        m_from->setDate(today.addDays(-m_daysBack));
        m_to->setDate(today);
    }
    prepareFirstShow();
    query();
}

void QueryWindow::runsQueryOnEnter(QLineEdit *edit) {
    connect(edit, &QLineEdit::returnPressed, this, &QueryWindow::query);
}

void QueryWindow::cardEditRunsQuery(QLineEdit *edit) {
    connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
        query();
        edit->selectAll();
        edit->setFocus();
    });
}

void QueryWindow::addDateRange(int row, int column, int daysBack) {
    m_daysBack = daysBack;
    m_from = new QDateEdit(this);
    m_from->setObjectName(QStringLiteral("dp1"));
    m_to = new QDateEdit(this);
    m_to->setObjectName(QStringLiteral("dp2"));
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    forms::addRow(m_filterLayout, row, column, QStringLiteral("开始日期:"), m_from);
    forms::addRow(m_filterLayout, row, column + 1, QStringLiteral("结束日期:"), m_to);
}

QDate QueryWindow::fromDate() const {
    return m_from ? m_from->date() : QDate();
}

QDate QueryWindow::toDate() const {
    return m_to ? m_to->date() : QDate();
}
