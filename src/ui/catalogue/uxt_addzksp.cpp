// The exchange gift dialog: adds or changes one gift with its points and validity dates.
#include "catalogue/uxt_addzksp.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "catalogue/gifts.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {
// A date field with a pop-up calendar, shown as year-month-day.
QDateEdit *dateBox(const QString &objectName, QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(objectName);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace

// m_modify is true only for the exact mode "Modify"; any other string adds.
Tfrmxt_addzksp::Tfrmxt_addzksp(AppContext &ctx, const QString &mode, qint64 key, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_modify(mode == QStringLiteral("Modify")), m_key(key) {
    setObjectName(QStringLiteral("Tfrmxt_addzksp"));
    setWindowTitle(m_modify ? QStringLiteral("修改兑换礼品") : QStringLiteral("增加兑换礼品"));

    m_name = forms::lineEdit(QStringLiteral("fedtDescription"), this);
    m_name->setMaxLength(60);
    m_points = new QSpinBox(this);
    m_points->setObjectName(QStringLiteral("fedtjf_num"));
    // Points run from 0 to 100000000, so a negative value cannot be entered.
    m_points->setRange(0, 100000000);
    m_points->setAlignment(Qt::AlignRight);
    m_first = dateBox(QStringLiteral("dpksrq"), this);
    m_last = dateBox(QStringLiteral("dpjsrq"), this);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(8);
    forms::addRow(grid, 0, 0, QStringLiteral("礼品名称:"), m_name);
    grid->addWidget(forms::requiredMark(this), 0, 2);
    forms::addRow(grid, 1, 0, QStringLiteral("兑换积分:"), m_points);
    grid->addWidget(forms::requiredMark(this), 1, 2);
    forms::addRow(grid, 2, 0, QStringLiteral("有效期从:"), m_first);
    forms::addRow(grid, 3, 0, QStringLiteral("到结束期:"), m_last);
    grid->setColumnStretch(1, 1);

    auto *okBtn = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("fbtnAdd"), this);
    auto *cancel = forms::button(QStringLiteral("取消(&E)"), QStringLiteral("fbtnExit"), this);
    connect(okBtn, &QPushButton::clicked, this, &Tfrmxt_addzksp::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = forms::buttonRow({okBtn, cancel});

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 14);
    v->addLayout(grid);
    v->addSpacing(8);
    v->addLayout(buttons);
    setMinimumWidth(340);

    // The fields are filled from loadGift whenever it finds the key, in either mode. Otherwise the
    // defaults are 0 points and validity from today on ctx.clock to 365 days later.
    if (const auto gift = catalogue::loadGift(ctx.database(), key)) {
        // The points are cast to int to fit the spin box.
        m_points->setValue(static_cast<int>(gift->points));
        m_name->setText(gift->name);
        m_first->setDate(gift->first);
        m_last->setDate(gift->last);
        // The name as loaded is kept apart from the edited one and passed to saveGift. It stays
        // empty when no gift was loaded.
        m_loadedName = gift->name;
    } else {
        const QDate today = ctx.clock->now().date();
        m_points->setValue(0);
        m_first->setDate(today);
        m_last->setDate(today.addDays(365));
    }
    forms::enterMovesFocus(this);
}

// Copies the mode, key, loaded name and form values into GiftInput, leaving every check and the
// choice between add and change to catalogue::saveGift. accept() runs only when outcome::show
// reports success; otherwise the dialog stays open with what was typed.
void Tfrmxt_addzksp::save() {
    catalogue::GiftInput in;
    in.modify = m_modify;
    in.id = m_key;
    in.name = m_name->text();
    in.loadedName = m_loadedName;
    in.points = m_points->value();
    in.first = m_first->date();
    in.last = m_last->date();
    Outcome o;
    if (!guard::run(m_ctx, windowTitle(), [&] { o = catalogue::saveGift(m_ctx.database(), in); }))
        return;
    if (outcome::show(m_ctx, this, o))
        accept();
}
