/*
 * Turns the list and picker filters into SQL plus bound parameters, maps a Member to and from
 * CustomerInfo's columns, and runs add, modify and remove inside a Transaction. Each write logs
 * its success row before commit, so the log row and the change are kept or rolled back together.
 * memberValues feeds both add and modify with the same named parameters. kMemberColumns is shared
 * by find's select and add's insert.
 */
#include "members/members.h"

#include "app/appcontext.h"

#include <algorithm>

namespace members {
namespace {

// The left outer join yields one row per card, and a single row with NULL card columns for a
// member without one. The clause already ends in a where, so every caller appends its own
// condition with " and ".
const QString kListFrom =
    QStringLiteral(" from CustomerInfo left outer join CardInfo on CustomerInfo.CustID=CardInfo.CardCustID"
                   " where CustomerInfo.CustLX<>2");

// Named columns only: the photo stays out of lists and the card password out of everything.
const QString kListColumns = QStringLiteral(
    "select coalesce(CardInfo.CardID,'') as CardID,CustomerInfo.CustID as CustID,"
    "CustomerInfo.CustomerName as CustomerName,CustomerInfo.CustomerID as CustomerID,CustomerInfo.Sex as Sex,"
    "CustomerInfo.Telephone as Telephone,CustomerInfo.Mobile as Mobile,CustomerInfo.Fax as Fax,"
    "CustomerInfo.E_Mail as E_Mail,CustomerInfo.Company as Company,CustomerInfo.Business as Business,"
    "CustomerInfo.Addr as Addr,CustomerInfo.PostalCode as PostalCode,CustomerInfo.KHAH as KHAH");

// add's insert names its columns through this text but lists its values by position, so the order
// here must match that values list.
const QString kMemberColumns =
    QStringLiteral("CustomerName,CustomerID,Sex,BirthDay,Company,Business,Addr,PostalCode,Telephone,Mobile,Fax,"
                   "E_Mail,Web,KHAH,BZ");

// Appends in order and keeps duplicates; each filter uses its own parameter name, so nothing
// collides.
void append(Params &to, const Params &from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Name, ID number and card number go through prefixFilter, the other fields through likeFilter. A
// field number outside the enum falls to the card number. Every case binds ":v", so one filter is
// used at a time.
SqlFilter listCondition(const ListFilter &f) {
    const QString v = f.value;
    switch (f.field) {
    case ByName:
        return prefixFilter(QStringLiteral("CustomerInfo.CustomerName"), QStringLiteral(":v"), v);
    case ByIdNumber:
        return prefixFilter(QStringLiteral("CustomerInfo.CustomerID"), QStringLiteral(":v"), v);
    case ByCompany:
        return likeFilter(QStringLiteral("CustomerInfo.Company"), QStringLiteral(":v"), v);
    case ByMobile:
        return likeFilter(QStringLiteral("CustomerInfo.Mobile"), QStringLiteral(":v"), v);
    case ByEmail:
        return likeFilter(QStringLiteral("CustomerInfo.E_Mail"), QStringLiteral(":v"), v);
    case ByAddress:
        return likeFilter(QStringLiteral("CustomerInfo.Addr"), QStringLiteral(":v"), v);
    case ByCardId:
    default:
        return prefixFilter(QStringLiteral("CardInfo.CardID"), QStringLiteral(":v"), v);
    }
}

// Carries every parameter add and modify share, but not :CustID, :CustLX or :FSBZ, which each
// caller adds itself. The name is trimmed and the ID number has its check character upper-cased
// here, so both writes store the same forms.
Params memberValues(const Member &m) {
    // An empty photo is NULL, as the record had no picture.
    const QVariant photo = m.photo.isEmpty() ? QVariant() : QVariant(m.photo);
    return {{QStringLiteral(":CustomerName"), m.customerName.trimmed()},
            {QStringLiteral(":CustomerID"), idNumberToStore(m.customerId)},
            {QStringLiteral(":Sex"), m.sex},
            {QStringLiteral(":BirthDay"), m.birthDay},
            {QStringLiteral(":Company"), m.company},
            {QStringLiteral(":Business"), m.business},
            {QStringLiteral(":Addr"), m.addr},
            {QStringLiteral(":PostalCode"), m.postalCode},
            {QStringLiteral(":Telephone"), m.telephone},
            {QStringLiteral(":Mobile"), m.mobile},
            {QStringLiteral(":Fax"), m.fax},
            {QStringLiteral(":E_Mail"), m.eMail},
            {QStringLiteral(":Web"), m.web},
            {QStringLiteral(":KHAH"), m.khah},
            {QStringLiteral(":BZ"), m.bz},
            {QStringLiteral(":ZP"), photo}};
}

// A whitespace-only name such as "  " counts as blank and is refused before any database work
// starts.
std::optional<Outcome> refuseBlankName(const Member &m) {
    if (m.customerName.trimmed().isEmpty())
        return Outcome::refuse(QStringLiteral("请输入会员姓名!"), QStringLiteral("fedtCustomerName"));
    return std::nullopt;
}

// The picker's conditions after "where CustLX<>2"; their values go into params.
QString pickerCondition(const PickerFilter &f, Params &params) {
    // The name condition is always appended, even for an empty name, while the telephone one is
    // added only when typed. An issued value of AllMembers, or any value outside the enum, adds no
    // FSBZ condition.
    SqlFilter name = prefixFilter(QStringLiteral("CustomerName"), QStringLiteral(":xm"), f.name);
    QString sql = QStringLiteral(" and ") + name.sql;
    append(params, name.params);
    if (!f.telephone.isEmpty()) {
        const SqlFilter tel = likeFilter(QStringLiteral("Telephone"), QStringLiteral(":dh"), f.telephone);
        sql += QStringLiteral(" and ") + tel.sql;
        append(params, tel.params);
    }
    if (f.issued == NotIssued || f.issued == IssuedOnly) {
        sql += QStringLiteral(" and FSBZ=:fsbz");
        params.emplace_back(QStringLiteral(":fsbz"), f.issued == IssuedOnly ? 1 : 0);
    }
    return sql;
}

} // namespace

QStringList fieldCaptions() {
    return {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("证件号码"),
            QStringLiteral("工作单位"), QStringLiteral("手机号码"), QStringLiteral("E-Mail"),
            QStringLiteral("地址")};
}

ReportQuery listQuery(const ListFilter &f) {
    const SqlFilter c = listCondition(f);
    ReportQuery q{kListColumns + kListFrom + QStringLiteral(" and ") + c.sql, {}, c.params};
    // A member has one row without a card (CardID '') or one per card.
    q.keys = {{QStringLiteral("CustID")}, {QStringLiteral("CardID")}};
    return q;
}

RowSet list(Database &db, const ListFilter &f) {
    return reportquery::all(db, listQuery(f));
}

// Unlike the list and the picker, this does not exclude CustLX 2, so any CustID can be read. A
// NULL photo comes back as an empty QByteArray.
std::optional<Member> find(Database &db, qint64 custId) {
    Statement st = db.prepare(QStringLiteral("select CustID,") + kMemberColumns +
                              QStringLiteral(",ZP,CustLX,FSBZ from CustomerInfo where CustID=:id"));
    st.bind(QStringLiteral(":id"), custId);
    if (!st.next())
        return std::nullopt;
    Member m;
    m.custId = st.integer(QStringLiteral("CustID"));
    m.customerName = st.text(QStringLiteral("CustomerName"));
    m.customerId = st.text(QStringLiteral("CustomerID"));
    m.sex = st.text(QStringLiteral("Sex"));
    m.birthDay = st.text(QStringLiteral("BirthDay"));
    m.company = st.text(QStringLiteral("Company"));
    m.business = st.text(QStringLiteral("Business"));
    m.addr = st.text(QStringLiteral("Addr"));
    m.postalCode = st.text(QStringLiteral("PostalCode"));
    m.telephone = st.text(QStringLiteral("Telephone"));
    m.mobile = st.text(QStringLiteral("Mobile"));
    m.fax = st.text(QStringLiteral("Fax"));
    m.eMail = st.text(QStringLiteral("E_Mail"));
    m.web = st.text(QStringLiteral("Web"));
    m.khah = st.text(QStringLiteral("KHAH"));
    m.bz = st.text(QStringLiteral("BZ"));
    m.photo = st.value(QStringLiteral("ZP")).toByteArray();
    m.custLx = static_cast<int>(st.integer(QStringLiteral("CustLX")));
    m.fsbz = static_cast<int>(st.integer(QStringLiteral("FSBZ")));
    return m;
}

// A refused name returns before the Transaction exists. If the insert or the log write throws, tx
// is never committed and the exception leaves this function.
Outcome add(AppContext &ctx, const Member &m) {
    if (const auto refused = refuseBlankName(m))
        return *refused;
    Database &db = ctx.database();
    Params params = memberValues(m);
    params.emplace_back(QStringLiteral(":CustLX"), 0);
    params.emplace_back(QStringLiteral(":FSBZ"), 0);
    Transaction tx(db);
    // The new key is read back through the insert under the column name CustID and returned as
    // text in Outcome::value.
    const qint64 id =
        db.insert(QStringLiteral("insert into CustomerInfo(") + kMemberColumns +
                      QStringLiteral(",ZP,CustLX,FSBZ) values(:CustomerName,:CustomerID,:Sex,:BirthDay,:Company,"
                                     ":Business,:Addr,:PostalCode,:Telephone,:Mobile,:Fax,:E_Mail,:Web,:KHAH,:BZ,"
                                     ":ZP,:CustLX,:FSBZ)"),
                  params, QStringLiteral("CustID"));
    ctx.WriteOpLog(kPurview, oplog::kSuccess,
                   QStringLiteral("增加会员成功.会员姓名:[%1]").arg(m.customerName.trimmed()));
    tx.commit();
    Outcome o = Outcome::success(QStringLiteral("增加会员成功!"));
    o.value = QString::number(id);
    return o;
}

Outcome modify(AppContext &ctx, const Member &m) {
    if (const auto refused = refuseBlankName(m))
        return *refused;
    Database &db = ctx.database();
    Params params = memberValues(m);
    params.emplace_back(QStringLiteral(":CustID"), m.custId);
    // The member row and the copies of its ID number on the cards change together or not at all.
    Transaction tx(db);
    const QString update = QStringLiteral(
        "update CustomerInfo set CustomerName=:CustomerName,CustomerID=:CustomerID,Sex=:Sex,Company=:Company,"
        "Business=:Business,BirthDay=:BirthDay,Addr=:Addr,Telephone=:Telephone,Mobile=:Mobile,Fax=:Fax,"
        "PostalCode=:PostalCode,E_Mail=:E_Mail,Web=:Web,ZP=:ZP,KHAH=:KHAH,BZ=:BZ where CustID=:CustID and CustLX<>2");
    db.exec(update, params);
    // The where excludes both a missing CustID and the CustLX 2 member, and either leaves zero
    // changes. Throwing here skips the card update and the commit, so the Transaction undoes the
    // member update.
    if (db.changes() != 1)
        throw DbError(QStringLiteral("the member row is gone"), DbError::Kind::Other, update);
    // The cards get the stored form from idNumberToStore, so a typed "x" ends up as "X" on the
    // member and on every card alike.
    db.exec(QStringLiteral("update CardInfo set CustomerID=:CustomerID where CardCustID=:CustID"),
            {{QStringLiteral(":CustomerID"), idNumberToStore(m.customerId)}, {QStringLiteral(":CustID"), m.custId}});
    ctx.WriteOpLog(kPurview, oplog::kSuccess,
                   QStringLiteral("修改会员成功.会员姓名:[%1]").arg(m.customerName.trimmed()));
    tx.commit();
    return Outcome::success(QStringLiteral("修改会员成功!"));
}

Outcome remove(AppContext &ctx, qint64 custId, const QString &name) {
    Database &db = ctx.database();
    const Params cust{{QStringLiteral(":cust"), custId}};
    // The member's cards with a number: a card-keyed delete never reaches the rows of bills paid
    // without a card, whose card number is empty.
    const QString cards = QStringLiteral("select CardID from CardInfo where CardCustID=:cust and CardID<>''");
    bool deleted = false;
    try {
        Transaction tx(db);
        // Bill lines go first because they are found only through their masters' KHConsumeSN.
        // CardInfo is deleted after every card-keyed table, since each of those deletes reads it
        // through the subquery.
        db.exec(QStringLiteral("delete from ConsumeDetail where KHConsumeSN in (select KHConsumeSN from ConsumeMaster "
                               "where CardID in (") +
                    cards + QStringLiteral("))"),
                cust);
        db.exec(QStringLiteral("delete from ConsumeMaster where CardID in (") + cards + QStringLiteral(")"), cust);
        db.exec(QStringLiteral("delete from JF_THSP where CardID in (") + cards + QStringLiteral(")"), cust);
        db.exec(QStringLiteral("delete from CardBill where CardID in (") + cards + QStringLiteral(")"), cust);
        db.exec(QStringLiteral("delete from CardInfo where CardCustID=:cust"), cust);
        db.exec(QStringLiteral("delete from CustomerInfo where CustID=:cust and CustLX<>2"), cust);
        // Gone already (another workstation) or the no-card member: nothing of it may change.
        if (db.changes() == 1) {
            ctx.WriteOpLog(kPurview, oplog::kSuccess, QStringLiteral("删除客户成功.客户姓名:[%1]").arg(name));
            tx.commit();
            deleted = true;
        }
    } catch (const DbError &) {
        deleted = false;
    }
    if (!deleted) {
        // Written after tx has gone out of scope, so this failure row is not rolled back with the
        // deletes.
        ctx.WriteOpLog(kPurview, oplog::kFailure, QStringLiteral("删除客户失败.客户姓名:[%1]").arg(name));
        return Outcome::refuse(QStringLiteral("删除客户操作失败!"));
    }
    return Outcome::success();
}

// A stored "1990-05-04 00:00:00" or "1990-05-04T08:00" is cut to "1990-05-04" before parsing.
// "1990-5-4" gives an invalid date.
QDate parseBirthDay(const QString &stored) {
    QString s = stored.trimmed();
    if (s.size() > 10 && (s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T')))
        s.truncate(10);
    return QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
}

// Stored "1990年" is unparseable, so with the picker untouched it is kept as it stands. A parseable
// stored date, or any text after the operator changed the picker, is replaced by the picked date's
// "yyyy-MM-dd".
QString birthDayToStore(const QString &stored, bool pickerChanged, const QDate &picked) {
    if (!pickerChanged && !parseBirthDay(stored).isValid())
        return stored;
    return picked.toString(QStringLiteral("yyyy-MM-dd"));
}

// Empty text passes, because all_of over nothing is true. "1234-5" passes only with DigitsAndDash.
// "12345678901234567x" passes as 17 digits plus check character, while "1234X" fails because the X
// is accepted only as the 18th character.
bool idNumberTypable(const QString &text, IdKeys keys) {
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const auto plain = [&](QChar c) { return digit(c) || (keys == IdKeys::DigitsAndDash && c == QLatin1Char('-')); };
    if (std::all_of(text.begin(), text.end(), plain))
        return true;
    // The check character of an 18-character resident ID number.
    constexpr int kResidentIdLength = 18;
    return text.size() == kResidentIdLength && std::all_of(text.begin(), text.end() - 1, digit) &&
           (text.back() == QLatin1Char('X') || text.back() == QLatin1Char('x'));
}

// Only a trailing lower-case "x" changes; the rest of the text, blanks included, is stored as
// typed.
QString idNumberToStore(const QString &typed) {
    QString out = typed;
    if (out.endsWith(QLatin1Char('x')))
        out.back() = QLatin1Char('X');
    return out;
}

QStringList issuedCaptions() {
    return {QStringLiteral("所有会员"), QStringLiteral("未发卡会员"), QStringLiteral("已发卡会员")};
}

ReportQuery pickerQuery(const PickerFilter &f) {
    Params params;
    const QString c = pickerCondition(f, params);
    ReportQuery q{QStringLiteral("select CustID,CustomerName,Sex,CustomerID,Mobile,Telephone,Company,BirthDay,Addr,"
                                 "PostalCode,FSBZ from CustomerInfo where CustLX<>2") +
                      c,
                  {},
                  params};
    q.keys = {{QStringLiteral("CustID")}};
    return q;
}

RowSet pickerRows(Database &db, const PickerFilter &f) {
    return reportquery::all(db, pickerQuery(f));
}

// The inner join lists only cards whose CardType has a RebateInfo row. The left join keeps a card
// with no matching member, whose member columns come back NULL.
RowSet cards(Database &db) {
    return db.query(QStringLiteral(
        "select CardInfo.CardID as CardID,CustomerInfo.CustomerName as CustomerName,CustomerInfo.Sex as Sex,"
        "RebateInfo.TypeName as TypeName,CardInfo.CurrentScore as CurrentScore,CustomerInfo.Telephone as Telephone,"
        "CardInfo.Balance as Balance from CardInfo inner join RebateInfo on CardInfo.CardType=RebateInfo.CardType"
        " left join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID order by CardInfo.CardID"));
}

// The typed text is trimmed first, so "  a12 " matches "CA123", and a blank text matches every
// card.
bool cardMatches(const QString &cardId, const QString &typed) {
    const QString t = typed.trimmed();
    return t.isEmpty() || cardId.contains(t, Qt::CaseInsensitive);
}

} // namespace members
