// The item categories tab of the catalogue window.
#include "catalogue/categorytab.h"

#include "app/appcontext.h"
#include "catalogue/categories.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "common/masteredit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

// The third grid column shows FLLB as a word rather than a number.
CategoryTab::CategoryTab(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("CategoryTab"));
    GridColumn service{QStringLiteral("是否服务类"), QStringLiteral("FLLB")};
    // Only a value of exactly 1 reads as 是. For example, 1 gives 是, while 0, 2 or an empty value
    // gives 否.
    service.display = [](const RowSet &rows, int row) {
        return rows.value(row, QStringLiteral("FLLB")).toInt() == 1 ? QStringLiteral("是") : QStringLiteral("否");
    };
    m_master = new MasterEdit(ctx,
                              {{QStringLiteral("分类编号"), QStringLiteral("FLH")},
                               {QStringLiteral("分类名"), QStringLiteral("FLM")},
                               service},
                              this);
    m_master->grid()->setObjectName(QStringLiteral("DBGridEhFL"));
    m_code = forms::lineEdit(QStringLiteral("edtFLH"), this);
    // These limits cap what can be typed: up to 10 characters for the code and 20 for the name.
    m_code->setMaxLength(10);
    m_name = forms::lineEdit(QStringLiteral("edtFLM"), this);
    m_name->setMaxLength(20);
    m_service = forms::checkBox(QStringLiteral("是否为服务类"), QStringLiteral("chkFLLB"), this);
    QGridLayout *g = m_master->editLayout();
    forms::addRow(g, 0, 0, QStringLiteral("分类编号:"), m_code);
    forms::addRow(g, 0, 1, QStringLiteral("分 类 名:"), m_name);
    g->addWidget(m_service, 0, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // The code is bound with bindKey and the name and the flag with bindEdit. The check box is
    // passed as the modify focus widget.
    m_master->bindKey(m_code, QStringLiteral("FLH"));
    m_master->bindEdit(m_name, QStringLiteral("FLM"));
    m_master->bindEdit(m_service, QStringLiteral("FLLB"));
    m_master->setModifyFocus(m_service);
    // There are three handlers: load, save and delete. Save builds a Category from the three
    // fields and calls add or modify according to `adding`. Delete passes `adding` and the current
    // code. Both forward MasterEdit's confirm callback, so any question goes through MasterEdit.
    m_master->setHandlers([this] { return categories::load(m_ctx.database()); },
                          [this](bool adding, const MasterEdit::Confirm &confirm) {
                              const categories::Category c{m_code->text(), m_name->text(), m_service->isChecked()};
                              return adding ? categories::add(m_ctx.database(), c, confirm)
                                            : categories::modify(m_ctx.database(), c, confirm);
                          },
                          [this](bool adding, const MasterEdit::Confirm &confirm) {
                              return categories::remove(m_ctx.database(), adding, m_code->text(), confirm);
                          });

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 8);
    v->addWidget(m_master);
}

void CategoryTab::reload() {
    m_master->reload();
}

// The base class handles the event first, then the list is read again.
void CategoryTab::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // Each time the tab is shown its list is read again.
    reload();
}
