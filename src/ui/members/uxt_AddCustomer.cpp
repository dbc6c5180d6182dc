// The member dialog: adds or changes one member, photo included.
#include "members/uxt_AddCustomer.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/prompts.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/outcomeview.h"
#include "members/idnumberedit.h"
#include "members/members.h"
#include "members/photobox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// A maxLength of 0 or less keeps QLineEdit's default limit; the web address uses 0.
QLineEdit *edit(const QString &name, int maxLength, QWidget *parent) {
    QLineEdit *e = forms::lineEdit(name, parent);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

// Numbers that may hold dashes: only 0-9 and "-" can be typed (backspace still edits).
void digitsAndDash(QLineEdit *e) {
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), e));
}

} // namespace

// Any mode other than exactly "Modify" adds a new member, and custId is then not read.
Tfrmxt_AddCustomer::Tfrmxt_AddCustomer(AppContext &ctx, const QString &mode, qint64 custId, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_add(mode != QStringLiteral("Modify")), m_custId(custId) {
    setObjectName(QStringLiteral("Tfrmxt_AddCustomer"));
    setWindowTitle(m_add ? QStringLiteral("新增会员") : QStringLiteral("修改会员"));

    m_name = edit(QStringLiteral("fedtCustomerName"), 40, this);
    m_sex = forms::comboBox(QStringLiteral("fcomboSex"), this);
    // Only these two entries exist; load relies on them to match a stored sex.
    m_sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    m_birth = new QDateEdit(this);
    m_birth->setObjectName(QStringLiteral("dpSR"));
    m_birth->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_birth->setCalendarPopup(true);
    m_idNumber = edit(QStringLiteral("fedtCustomerID"), 18, this);
    m_company = edit(QStringLiteral("fedtCompany"), 50, this);
    m_business = edit(QStringLiteral("fedtBusiness"), 20, this);
    m_hobby = edit(QStringLiteral("fedtKHAH"), 60, this);
    m_addr = edit(QStringLiteral("fedtAddr"), 60, this);
    // Postal code is at most 6 characters, and, with the three phone-type fields, limited to
    // digits and dashes.
    m_postal = edit(QStringLiteral("fedtPostalCode"), 6, this);
    m_phone = edit(QStringLiteral("fedtTelephone"), 20, this);
    m_mobile = edit(QStringLiteral("tsedtMobile"), 20, this);
    m_fax = edit(QStringLiteral("fedtFax"), 20, this);
    m_mail = edit(QStringLiteral("fedtE_Mail"), 50, this);
    m_web = edit(QStringLiteral("fedtWeb"), 0, this);
    m_remark = edit(QStringLiteral("tsedtbz"), 200, this);
    for (QLineEdit *e : {m_postal, m_phone, m_mobile, m_fax})
        digitsAndDash(e);
    // The ID number gets its own key restriction from idnumberedit, with the digits-and-dash key
    // set.
    restrictIdNumber(m_idNumber, members::IdKeys::DigitsAndDash);

    // The photo: right button for the menu, double click to choose.
    m_photoBox = new PhotoBox(m_ctx, QStringLiteral("单击鼠标右键选取照片"), this);

    auto *top = new QGridLayout;
    top->addWidget(forms::label(QStringLiteral("会员姓名:"), m_name, this), 0, 0);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(m_name);
    nameRow->addWidget(forms::requiredMark(this));
    top->addLayout(nameRow, 0, 1);
    forms::addRow(top, 1, 0, QStringLiteral("性    别:"), m_sex);
    forms::addRow(top, 2, 0, QStringLiteral("出生日期:"), m_birth);
    forms::addRow(top, 3, 0, QStringLiteral("证件号码:"), m_idNumber);
    // The photo is taller than the four rows beside it: the rows keep their height, the rest is below.
    top->addWidget(m_photoBox, 0, 2, 5, 1, Qt::AlignRight | Qt::AlignTop);
    top->setRowStretch(4, 1);
    top->setColumnStretch(1, 1);
    top->setHorizontalSpacing(8);

    auto *other = new QGroupBox(QStringLiteral("其它信息"), this);
    auto *g = new QGridLayout(other);
    forms::addRow(g, 0, 0, QStringLiteral("工作单位:"), m_company);
    forms::addRow(g, 0, 1, QStringLiteral("职    务:"), m_business);
    forms::addRow(g, 1, 0, QStringLiteral("爱    好:"), m_hobby);
    forms::addRow(g, 1, 1, QStringLiteral("地    址:"), m_addr);
    forms::addRow(g, 2, 0, QStringLiteral("邮    编:"), m_postal);
    forms::addRow(g, 2, 1, QStringLiteral("电    话:"), m_phone);
    forms::addRow(g, 3, 0, QStringLiteral("手    机:"), m_mobile);
    forms::addRow(g, 3, 1, QStringLiteral("传    真:"), m_fax);
    forms::addRow(g, 4, 0, QStringLiteral("E-mail:"), m_mail);
    forms::addRow(g, 4, 1, QStringLiteral("网    址:"), m_web);
    g->addWidget(forms::label(QStringLiteral("备    注:"), m_remark, this), 5, 0);
    // The remark spans the value columns of both halves, from column 1 through 3.
    g->addWidget(m_remark, 5, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    auto *save = forms::button(QStringLiteral("保存(&S)"), QStringLiteral("btnSave"), this);
    auto *close = forms::button(QStringLiteral("关闭(&C)"), QStringLiteral("btnClose"), this);
    connect(save, &QPushButton::clicked, this, &Tfrmxt_AddCustomer::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 12);
    v->addLayout(top);
    v->addWidget(other);
    v->addLayout(forms::buttonRow({save, close}));
    setMinimumWidth(560);
    forms::enterMovesFocus(this);

    // load runs before the dateChanged connection on purpose. Its setDate would otherwise set
    // m_birthChanged, and saving an untouched member would then overwrite the stored birthday with
    // whatever the picker showed. A failed read is reported, and the dialog still opens.
    guard::run(m_ctx, QStringLiteral("读取会员资料"), [this] { load(m_custId); });
    // Only a change the operator makes replaces a stored birthday the picker could not show.
    connect(m_birth, &QDateEdit::dateChanged, this, [this] { m_birthChanged = true; });
    m_name->setFocus();
}

void Tfrmxt_AddCustomer::load(qint64 custId) {
    // "Today" comes from the application clock, not the system date.
    const QDate today = m_ctx.clock->now().date();
    std::optional<members::Member> m;
    if (!m_add)
        m = members::find(m_ctx.database(), custId);
    // Add mode and a member that was not found look the same: every text box is empty, the sex is
    // 男, the birth date is today, and there is no photo.
    if (!m) {
        for (QLineEdit *e : {m_name, m_idNumber, m_company, m_business, m_hobby, m_addr, m_postal, m_phone, m_mobile,
                             m_fax, m_mail, m_web, m_remark})
            e->clear();
        m_sex->setCurrentIndex(0);
        m_birth->setDate(today);
        // With no stored member, today's date in yyyy-MM-dd becomes the stored text that
        // birthDayToStore receives on save.
        m_storedBirthDay = today.toString(QStringLiteral("yyyy-MM-dd"));
        m_photoBox->clear();
        return;
    }
    m_name->setText(m->customerName);
    m_idNumber->setText(m->customerId);
    m_company->setText(m->company);
    m_business->setText(m->business);
    m_hobby->setText(m->khah);
    m_addr->setText(m->addr);
    m_postal->setText(m->postalCode);
    m_phone->setText(m->telephone);
    m_mobile->setText(m->mobile);
    m_fax->setText(m->fax);
    m_mail->setText(m->eMail);
    m_web->setText(m->web);
    m_remark->setText(m->bz);
    // A stored sex other than the two items selects nothing.
    m_sex->setCurrentIndex(m_sex->findText(m->sex, Qt::MatchExactly));
    // The raw stored text is kept apart from the picker. An unparsable birthday shows today in the
    // picker, while m_storedBirthDay still holds the original for save to pass on.
    m_storedBirthDay = m->birthDay;
    const QDate born = members::parseBirthDay(m->birthDay);
    m_birth->setDate(born.isValid() ? born : today);
    m_photoBox->setBytes(m->photo);
}

// These photo members only forward to the photo box, which holds the image bytes that save stores.
QByteArray Tfrmxt_AddCustomer::photoBytes() const {
    return m_photoBox->bytes();
}

bool Tfrmxt_AddCustomer::loadPhotoFile(const QString &path) {
    return m_photoBox->loadFile(path);
}

void Tfrmxt_AddCustomer::choosePhoto() {
    m_photoBox->choose();
}

void Tfrmxt_AddCustomer::clearPhoto() {
    m_photoBox->clear();
}

// Every field is collected into a Member carrying m_custId, then handed to add or modify according
// to the mode. The dialog closes only when outcome::show returns true.
void Tfrmxt_AddCustomer::save() {
    members::Member m;
    m.custId = m_custId;
    m.customerName = m_name->text();
    m.customerId = m_idNumber->text();
    // When no sex is selected, because the stored value matched neither item, currentText is empty
    // and an empty sex is saved.
    m.sex = m_sex->currentText();
    // The birthday sent is decided from three things: the stored text, whether the operator
    // changed the date, and the picker's date.
    m.birthDay = members::birthDayToStore(m_storedBirthDay, m_birthChanged, m_birth->date());
    m.company = m_company->text();
    m.business = m_business->text();
    m.addr = m_addr->text();
    m.postalCode = m_postal->text();
    m.telephone = m_phone->text();
    m.mobile = m_mobile->text();
    m.fax = m_fax->text();
    m.eMail = m_mail->text();
    m.web = m_web->text();
    m.khah = m_hobby->text();
    m.bz = m_remark->text();
    m.photo = m_photoBox->bytes();
    Outcome o;
    // A failure is rolled back by the core; the dialog stays open with what was typed.
    if (!guard::run(m_ctx, QStringLiteral("保存会员资料"),
                    [&] { o = m_add ? members::add(m_ctx, m) : members::modify(m_ctx, m); }))
        return;
    if (outcome::show(m_ctx, this, o))
        accept();
}
