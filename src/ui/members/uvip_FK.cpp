// The card issue window: a new card for a new or a registered member.
#include "members/uvip_FK.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/modal.h"
#include "common/outcomeview.h"
#include "members/cardissue.h"
#include "members/cardtypes.h"
#include "members/idnumberedit.h"
#include "members/members.h"
#include "members/photobox.h"
#include "members/uJB_SelCustomerInfo.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The most characters clipIdNumber leaves in the ID-number box.
constexpr int kIdNumberLength = 18;

// The validator is parented to the edit. Characters outside the pattern are refused as they are
// typed, and a pattern ending in "*" also accepts an empty box.
void onlyKeys(QLineEdit *e, const QString &pattern) {
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
}
} // namespace

Tfrmvip_FK::Tfrmvip_FK(AppContext &ctx, QWidget *parent) : WindowBase(ctx, parent) {
    setObjectName(QStringLiteral("Tfrmvip_FK"));
    setWindowTitle(QStringLiteral("发卡"));

    // The member.
    auto *memberBox = new QGroupBox(QStringLiteral("会员资料信息"), this);
    memberBox->setObjectName(QStringLiteral("grpMember"));
    auto *choice = new QGroupBox(memberBox);
    choice->setObjectName(QStringLiteral("RadioGroup1"));
    choice->setAccessibleName(QStringLiteral("会员"));
    // New member is checked at start, so an issue without picking a member has existingMember
    // false and custId 0.
    m_new = new QRadioButton(QStringLiteral("新增"), choice);
    m_new->setObjectName(QStringLiteral("rbNewMember"));
    m_pick = new QRadioButton(QStringLiteral("选取"), choice);
    m_pick->setObjectName(QStringLiteral("rbPickMember"));
    m_new->setChecked(true);
    auto *choiceRow = new QHBoxLayout(choice);
    choiceRow->addWidget(m_new);
    choiceRow->addWidget(m_pick);
    choiceRow->addStretch();

    m_name = forms::lineEdit(QStringLiteral("tsedtXM"), memberBox);
    m_name->setMaxLength(40);
    m_sex = forms::comboBox(QStringLiteral("tscomboSex"), memberBox);
    m_sex->addItems({QStringLiteral("男"), QStringLiteral("女")});
    m_birth = new QDateEdit(memberBox);
    m_birth->setObjectName(QStringLiteral("dpBirthDay"));
    m_birth->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_birth->setCalendarPopup(true);
    m_idNumber = forms::lineEdit(QStringLiteral("tsedtCustID"), memberBox);
    restrictIdNumber(m_idNumber, members::IdKeys::Digits);
    m_mobile = forms::lineEdit(QStringLiteral("tsedtSJ"), memberBox);
    // The mobile and card-number boxes accept only digits and hyphens.
    onlyKeys(m_mobile, QStringLiteral("[0-9-]*"));
    m_mobile->setMaxLength(20);
    m_addr = forms::lineEdit(QStringLiteral("tsedtDZ"), memberBox);
    m_addr->setMaxLength(60);
    m_mail = forms::lineEdit(QStringLiteral("tsedtEmail"), memberBox);
    m_mail->setMaxLength(50);
    // The photo box spans rows 0 to 5 in the member group's last column, aligned top right.
    m_photo = new PhotoBox(m_ctx, QStringLiteral("点击右键增加照片"), memberBox);

    auto *mg = new QGridLayout(memberBox);
    mg->addWidget(choice, 0, 0, 1, 4);
    forms::addRow(mg, 1, 0, QStringLiteral("姓    名:"), m_name);
    forms::addRow(mg, 1, 1, QStringLiteral("性    别:"), m_sex);
    forms::addRow(mg, 2, 0, QStringLiteral("出生日期:"), m_birth);
    forms::addRow(mg, 2, 1, QStringLiteral("证件号码:"), m_idNumber);
    forms::addRow(mg, 3, 0, QStringLiteral("手    机:"), m_mobile);
    forms::addRow(mg, 3, 1, QStringLiteral("E-mail:"), m_mail);
    mg->addWidget(forms::label(QStringLiteral("地    址:"), m_addr, memberBox), 4, 0);
    mg->addWidget(m_addr, 4, 1, 1, 3);
    mg->addWidget(m_photo, 0, 4, 6, 1, Qt::AlignRight | Qt::AlignTop);
    mg->setRowStretch(5, 1);
    mg->setColumnStretch(1, 1);
    mg->setColumnStretch(3, 1);

    // The card.
    auto *cardBox = new QGroupBox(QStringLiteral("卡资料信息"), this);
    cardBox->setObjectName(QStringLiteral("grpCard"));
    m_card = forms::lineEdit(QStringLiteral("fedtKH"), cardBox);
    onlyKeys(m_card, QStringLiteral("[0-9-]*"));
    m_card->setMaxLength(30);
    m_type = forms::comboBox(QStringLiteral("fcomboType"), cardBox);
    m_points = new QSpinBox(cardBox);
    m_points->setObjectName(QStringLiteral("tedtZSJF"));
    // Points may be negative within this range; issueClicked sends the spin box's text, not its
    // value.
    m_points->setRange(-99999999, 99999999);
    m_points->setValue(0);
    m_amount = new QDoubleSpinBox(cardBox);
    m_amount->setObjectName(QStringLiteral("fedtJE"));
    // The text is what counts (parsed exactly into money): no group separators, a point for decimals.
    m_amount->setLocale(QLocale::c());
    m_amount->setDecimals(2);
    m_amount->setSingleStep(0.5);
    m_amount->setRange(-99999999.99, 99999999.99);
    m_amount->setValue(0);

    auto *cg = new QGridLayout(cardBox);
    cg->addWidget(forms::label(QStringLiteral("会员卡号:"), m_card, cardBox), 0, 0);
    auto *cardRow = new QHBoxLayout;
    cardRow->addWidget(m_card);
    // Required marks are placed only beside the card number and the amount.
    cardRow->addWidget(forms::requiredMark(cardBox));
    cg->addLayout(cardRow, 0, 1);
    forms::addRow(cg, 0, 1, QStringLiteral("卡 类 型:"), m_type);
    forms::addRow(cg, 1, 0, QStringLiteral("赠送积分:"), m_points);
    cg->addWidget(forms::label(QStringLiteral("充值金额:"), m_amount, cardBox), 1, 2);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amount);
    amountRow->addWidget(forms::requiredMark(cardBox));
    cg->addLayout(amountRow, 1, 3);
    cg->setColumnStretch(1, 1);
    cg->setColumnStretch(3, 1);

    m_handledBy = forms::lineEdit(QStringLiteral("tsedtBKRY"), this);
    m_handledBy->setMaxLength(20);
    auto *handledRow = new QHBoxLayout;
    handledRow->addWidget(forms::label(QStringLiteral("办卡人员:"), m_handledBy, this));
    handledRow->addWidget(m_handledBy, 1);

    auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOK"), this);
    auto *close = forms::button(QStringLiteral("关闭(&C)"), QStringLiteral("btnClose"), this);
    connect(ok, &QPushButton::clicked, this, &Tfrmvip_FK::issueClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(18, 14, 18, 12);
    v->addWidget(memberBox);
    v->addWidget(cardBox);
    v->addLayout(handledRow);
    v->addStretch();
    v->addLayout(forms::buttonRow({ok, close}));
    setMinimumWidth(620);

    // Only the operator's clicks: a choice set back by the window does not run them.
    connect(m_new, &QRadioButton::clicked, this, &Tfrmvip_FK::newMember);
    connect(m_pick, &QRadioButton::clicked, this,
            [this] { guard::run(m_ctx, QStringLiteral("选取会员"), [this] { pickMember(); }); });
    // A pasted ID number longer than 18 characters after trimming is cut to 18. For example, 20
    // digits become 18, which fires textChanged once more; 18 is not more than 18, so the second
    // call stops.
    connect(m_idNumber, &QLineEdit::textChanged, this, &Tfrmvip_FK::clipIdNumber);
    forms::enterMovesFocus(this);

    // The birth date starts at today's date from the context's clock.
    m_birth->setDate(m_ctx.clock->now().date());
    // If loading the types fails, the guard reports it and the combo stays empty, so issueClicked
    // sends cardType -1.
    guard::run(m_ctx, QStringLiteral("读取卡类型"), [this] { loadTypes(); });
}

void Tfrmvip_FK::placeOnFirstShow() {
    // Opened maximised: the whole working area of the main window.
    const QRect area = m_ctx.clientArea;
    if (!area.isValid())
        return;
    setMaximumSize(area.size().expandedTo(minimumSize()));
    resize(area.size().expandedTo(minimumSize()));
    move(area.topLeft());
}

void Tfrmvip_FK::showEvent(QShowEvent *e) {
    WindowBase::showEvent(e);
    m_card->setFocus();
}

void Tfrmvip_FK::loadTypes() {
    // Each type's name is shown, with its key stored as item data for issueClicked.
    m_type->clear();
    for (const cardtypes::Choice &c : cardtypes::choices(m_ctx.database()))
        m_type->addItem(c.name, c.key);
    // The first type is selected, or none (-1) when the database has none.
    m_type->setCurrentIndex(m_type->count() > 0 ? 0 : -1);
}

void Tfrmvip_FK::clipIdNumber() {
    const QString t = m_idNumber->text().trimmed();
    if (t.size() > kIdNumberLength)
        m_idNumber->setText(t.left(kIdNumberLength));
}

// Resetting m_custId unties the form from a previously picked member. Name, ID number, mobile and
// address are cleared; the e-mail and the sex keep their values.
void Tfrmvip_FK::newMember() {
    m_custId = 0;
    m_new->setChecked(true);
    for (QLineEdit *e : {m_name, m_idNumber, m_mobile, m_addr})
        e->clear();
    m_birth->setDate(m_ctx.clock->now().date());
    m_photo->clear();
    m_photo->setEnabled(true);
    m_name->setFocus();
}

void Tfrmvip_FK::pickMember() {
    qint64 custId = 0;
    // A cancelled picker or a non-positive id returns to new-member mode. Only the name and ID
    // number are cleared here; the other fields keep what they showed.
    if (SelectCustomer(m_ctx, this, custId) != QDialog::Accepted || custId <= 0) {
        // Back to a new member, with the photo usable again.
        m_custId = 0;
        m_new->setChecked(true);
        m_photo->setEnabled(true);
        m_name->clear();
        m_idNumber->clear();
        return;
    }
    // The id is stored before the member is shown. The photo box is then disabled, because it
    // displays the stored member's photo.
    m_custId = custId;
    showMember(custId);
    m_photo->setEnabled(false);
    m_handledBy->setFocus();
}

void Tfrmvip_FK::showMember(qint64 custId) {
    const std::optional<members::Member> m = members::find(m_ctx.database(), custId);
    if (!m)
        return; // deleted meanwhile: the issue refuses it
    m_name->setText(m->customerName);
    // findText returns -1 when the stored sex is neither 男 nor 女, and then the combo shows no
    // selection.
    m_sex->setCurrentIndex(m_sex->findText(m->sex, Qt::MatchExactly));
    const QDate born = members::parseBirthDay(m->birthDay);
    // A birthday that does not parse shows as today's date.
    m_birth->setDate(born.isValid() ? born : m_ctx.clock->now().date());
    m_mobile->setText(m->mobile);
    m_addr->setText(m->addr);
    m_mail->setText(m->eMail);
    m_idNumber->setText(m->customerId);
    m_photo->setBytes(m->photo);
}

// Every field is passed as text, including the amount and points from cleanText(), so
// cardissue::issue does all validation and parsing.
void Tfrmvip_FK::issueClicked() {
    cardissue::Request r;
    // existingMember follows the radio button, and custId is the last picked member, or 0 when
    // none.
    r.existingMember = m_pick->isChecked();
    r.custId = m_custId;
    r.name = m_name->text();
    r.sex = m_sex->currentText();
    r.birthDay = m_birth->date().toString(QStringLiteral("yyyy-MM-dd"));
    r.idNumber = m_idNumber->text();
    r.mobile = m_mobile->text();
    r.addr = m_addr->text();
    r.eMail = m_mail->text();
    r.photo = m_photo->bytes();
    r.cardId = m_card->text();
    // -1 when there is no card type, for example when the types failed to load.
    r.cardType = m_type->currentIndex() < 0 ? -1 : m_type->currentData().toLongLong();
    r.amountText = m_amount->cleanText();
    r.pointsText = m_points->cleanText();
    r.handledBy = m_handledBy->text();
    Outcome o;
    // A database failure is shown by the guard; the window keeps what was typed.
    if (!guard::run(m_ctx, windowTitle(), [&] { o = cardissue::issue(m_ctx, r); }))
        return;
    // On a duplicate card number only the card box is emptied, so the operator retypes the number
    // and keeps the rest.
    if (!o.ok && o.message == cardissue::duplicateMessage())
        m_card->clear();
    // A successful issue closes the window with OK.
    if (outcome::show(m_ctx, this, o))
        accept();
}

// The window is created on the stack and run modally; its result is not used.
void ShowCardIssue(AppContext &ctx, QWidget *parent) {
    Tfrmvip_FK w(ctx, parent);
    modal::exec(w);
}
