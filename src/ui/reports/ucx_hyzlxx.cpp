// The member query window: members with their cards, filling the working area.
#include "reports/ucx_hyzlxx.h"
#include "reports/reportforms.h"

#include "app/appcontext.h"
#include "common/datagrid.h"
#include "common/forms.h"
#include "reports/cardqueries.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

// Puts four text filters on a two-by-two grid and maps each grid column caption to a field name
// read from the member rows.
Tfrmcx_hyzlxx::Tfrmcx_hyzlxx(AppContext &ctx, QWidget *parent)
    : QueryWindow(ctx, QStringLiteral("会员信息查询"),
                  {QStringLiteral("会 员 资 料 查 询"), QString(14, QLatin1Char(' '))},
                  QStringLiteral("hyzlcx_data.xls"), parent) {
    setObjectName(QStringLiteral("Tfrmcx_hyzlxx"));
    m_card = forms::lineEdit(QStringLiteral("fedtKH"), this);
    m_name = forms::lineEdit(QStringLiteral("fedtXM"), this);
    m_hobby = forms::lineEdit(QStringLiteral("fedtAH"), this);
    m_address = forms::lineEdit(QStringLiteral("fedtDZ"), this);
    QGridLayout *g = filterLayout();
    forms::addRow(g, 0, 0, QStringLiteral("会员卡号:"), m_card);
    forms::addRow(g, 0, 1, QStringLiteral("会员姓名:"), m_name);
    forms::addRow(g, 1, 0, QStringLiteral("爱    好:"), m_hobby);
    forms::addRow(g, 1, 1, QStringLiteral("地    址:"), m_address);
    // The card field is wired through cardEditRunsQuery, while the name, hobby and address fields
    // run the query only on Enter.
    cardEditRunsQuery(m_card);
    for (QLineEdit *e : {m_name, m_hobby, m_address})
        runsQueryOnEnter(e);

    // Each pair is a caption and the field it shows. No column here is a money or number column
    // and no footer is set, so the member list has no totals row.
    grid()->gridModel()->setColumns({
        {QStringLiteral("会员卡号"), QStringLiteral("CardID")},
        {QStringLiteral("会员姓名"), QStringLiteral("CustomerName")},
        {QStringLiteral("证件号码"), QStringLiteral("CustomerID")},
        {QStringLiteral("出生日期"), QStringLiteral("BirthDay")},
        {QStringLiteral("性别"), QStringLiteral("Sex")},
        {QStringLiteral("联系电话"), QStringLiteral("Telephone")},
        {QStringLiteral("手机"), QStringLiteral("Mobile")},
        {QStringLiteral("传真"), QStringLiteral("Fax")},
        {QStringLiteral("电子邮件"), QStringLiteral("E_Mail")},
        {QStringLiteral("工作单位"), QStringLiteral("Company")},
        {QStringLiteral("职务"), QStringLiteral("Business")},
        {QStringLiteral("地址"), QStringLiteral("Addr")},
        {QStringLiteral("爱好"), QStringLiteral("KHAH")},
        {QStringLiteral("邮编"), QStringLiteral("PostalCode")},
        {QStringLiteral("备注"), QStringLiteral("BZ")},
    });
}

// Sizes the window to the application's client area before it first appears. No filter defaults
// are set here, so all four text filters start empty.
void Tfrmcx_hyzlxx::prepareFirstShow() {
    reportforms::fillClientArea(this, m_ctx.clientArea);
}

// All four filter texts go into one MemberFilter together, so an empty field is passed as empty
// text rather than left out.
void Tfrmcx_hyzlxx::runQuery() {
    // A page at a time as the list scrolls: every member of a busy centre is tens of thousands of rows.
    const cardqueries::MemberFilter f{m_card->text(), m_name->text(), m_hobby->text(), m_address->text()};
    // The model gets the database and the built query, not finished rows, so it can fetch pages
    // itself; the recharge window instead hands over rows it already has.
    grid()->gridModel()->setQuery(m_ctx.database(), cardqueries::membersQuery(f));
}
