// Sending SMS through the gateway and listing what was sent.
#include "sms/smssend.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/errorlog.h"
#include "members/memberimport.h"
#include "reports/cardqueries.h"
#include "sms/smsgateway.h"

#include <QSet>

namespace smssend {
namespace {

// A statement and its bound values, built condition by condition.
struct Sql {
    QString text;
    Params params;
    // Appends " keyword condition" and the filter's bound values. Nothing here tracks whether a
    // condition is the first one, so the caller passes where for the first and and for the rest.
    void filter(const QString &keyword, const SqlFilter &f) {
        text += QStringLiteral(" %1 %2").arg(keyword, f.sql);
        params.insert(params.end(), f.params.begin(), f.params.end());
    }
    // Appends ready-made text, which must bring its own leading space and keyword, together with
    // exactly one bound value under name.
    void add(const QString &line, const QString &name, const QVariant &value) {
        text += line;
        params.emplace_back(name, value);
    }
};

const QString kWhere = QStringLiteral("where");
const QString kAnd = QStringLiteral("and");

// The base member query joins each card to its customer and its card type. A card whose customer
// or type row is missing drops out of both inner joins. The column aliases are the names that
// recipientsOf reads.
const QString kMembers = QStringLiteral(
    "select CardInfo.CardID as CardID,CardInfo.CardCustID as CardCustID,CustomerInfo.CustomerName as CustomerName,"
    "CustomerInfo.Mobile as Mobile,CardInfo.CustomerID as CustomerID,CustomerInfo.BirthDay as BirthDay,"
    "CustomerInfo.Company as Company,CustomerInfo.PostalCode as PostalCode,CustomerInfo.KHAH as KHAH,"
    "RebateInfo.TypeName as TypeName,CardInfo.CardState as CardState,CardInfo.CurrentScore as CurrentScore,"
    "CardInfo.TotalExpenditure as TotalExpenditure"
    " from CardInfo inner join CustomerInfo on CardInfo.CardCustID=CustomerInfo.CustID"
    " inner join RebateInfo on CardInfo.CardType=RebateInfo.CardType");

// The refusal points at the second value box, where the number for score or expenditure is typed,
// so the window can put the cursor back there.
Outcome badNumber() {
    return Outcome::refuse(QStringLiteral("输入格式不正确!"), QStringLiteral("fedtValue2"), Prompts::Icon::Error);
}

// Only ASCII 0 to 9 count here, whereas QChar::isDigit would also accept the decimal digits of
// other scripts.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Takes one occurrence of number out of the gateway's list of sent numbers; false when none is left.
// Only a whole number counts: with a digit on either side it is part of a longer one.
bool takeSent(QString &list, const QString &number) {
    // An empty number would match at every position, so it is never taken.
    if (number.isEmpty())
        return false;
    // The search restarts at at + 1, past a match that is part of a longer number. For example,
    // "3800001" inside "13800001" is found at 1, but the '1' before it is a digit, so it is
    // skipped. "1380000" at the start of "1380000\r\n..." is followed by '\r', so it is taken.
    for (qsizetype at = list.indexOf(number); at >= 0; at = list.indexOf(number, at + 1)) {
        const qsizetype end = at + number.size();
        const bool before = at > 0 && isDigit(list.at(at - 1));
        const bool after = end < list.size() && isDigit(list.at(end));
        if (!before && !after) {
            // Blanking the match with spaces keeps the list's length and later offsets unchanged.
            // It also stops a second recipient with the same number from claiming this same
            // occurrence.
            list.replace(at, number.size(), QString(number.size(), QLatin1Char(' ')));
            return true;
        }
    }
    return false;
}

// Marks the result as refused and stores the refusal in it. send ignores the returned copy and
// returns r itself.
Outcome refusal(SendResult &r, Outcome o) {
    r.refused = true;
    r.outcome = std::move(o);
    return r.outcome;
}

// Writes one sendSMS row per sent recipient, all in one transaction.
void record(AppContext &ctx, Window window, const QVector<Recipient> &list, const QVector<bool> &sent,
            const QString &text, bool scheduled) {
    Database &db = ctx.database();
    Transaction tx(db);
    // One batch number covers the whole send: the largest sialNum so far plus one, or 1 on an
    // empty table. It is read inside the transaction that writes the rows.
    const qint64 batch =
        db.scalar(QStringLiteral("select coalesce(max(sialNum),0) as snum from sendSMS")).toLongLong() + 1;
    const QString sql =
        window == Window::Bulk
            ? QStringLiteral("Insert Into sendSMS(SendCustID,customid,custname,sendcontent,sialNum,mobileNum,dxstate,"
                             "userid,dxfs,sendtime) Values(:SendCustID,:customid,:custname,:sendcontent,:sialNum,"
                             ":mobileNum,:dxstate,:userid,:dxfs,:sendtime)")
            : QStringLiteral("Insert Into sendSMS(SendCustID,customid,custname,sendcontent,sialNum,mobileNum,dxstate,"
                             "userid,dxfs,dxczms,sendtime) Values(:SendCustID,:customid,:custname,:sendcontent,"
                             ":sialNum,:mobileNum,:dxstate,:userid,:dxfs,:dxczms,:sendtime)");
    Statement st = db.prepare(sql);
    // The time is read once, so every row of the batch carries the same sendtime.
    const QString now = ctx.clock->nowText();
    for (int i = 0; i < list.size(); ++i) {
        // Recipients the gateway did not list, and bulk members left out for their number, get no
        // row.
        if (!sent[i])
            continue;
        const Recipient &r = list[i];
        // The statement is reset before rebinding, once for each row.
        st.reset();
        st.bind(QStringLiteral(":SendCustID"), r.custId)
            .bind(QStringLiteral(":customid"), r.idNumber)
            .bind(QStringLiteral(":custname"), r.name)
            .bind(QStringLiteral(":sendcontent"), text)
            .bind(QStringLiteral(":sialNum"), batch)
            .bind(QStringLiteral(":mobileNum"), r.mobile)
            .bind(QStringLiteral(":dxstate"), 1)
            .bind(QStringLiteral(":userid"), ctx.operatorId)
            .bind(QStringLiteral(":dxfs"), scheduled ? 1 : 0)
            .bind(QStringLiteral(":sendtime"), now);
        // Only the single window's statement has a :dxczms placeholder, so it is bound only for
        // that window.
        if (window == Window::Single)
            st.bind(QStringLiteral(":dxczms"), 0);
        // An exec that throws leaves commit unreached, and the DbError propagates to send's catch.
        st.exec();
    }
    tx.commit();
}

Outcome resultMessage(Window window, int sent, int total, int skipped) {
    Outcome o;
    // Nothing sent is a refusal with the error icon, for either window.
    if (sent == 0) {
        o = Outcome::refuse(QStringLiteral("短信发送失败!"), {}, Prompts::Icon::Error);
    } else if (window == Window::Single) {
        o = sent == total ? Outcome::success(QStringLiteral("发送短信完成!成功发送短信<%1>条").arg(sent))
                          : Outcome::success(QStringLiteral("部分短信发送完成!成功发送短信<%1>条").arg(sent));
        // After a partial send the focus goes back to the send button; after a full one it goes to
        // the add button.
        o.focus = sent == total ? QStringLiteral("btnAdd") : QStringLiteral("btnSend");
    } else {
        o = Outcome::success(sent == total ? QStringLiteral("发送短信完成!") : QStringLiteral("部分短信发送失败!"));
    }
    // The bulk window always focuses the query button, even when nothing was sent. The
    // skipped-members note is appended in that case too.
    if (window == Window::Bulk) {
        o.focus = QStringLiteral("btnQuery");
        if (skipped > 0)
            o.message += QStringLiteral("\n有%1位会员的手机号码为空或不正确，未发送短信。").arg(skipped);
    }
    return o;
}

} // namespace

QStringList memberFieldCaptions() {
    return {QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("手机号码"),
            QStringLiteral("证件号码"), QStringLiteral("出生日期"), QStringLiteral("单位"),
            QStringLiteral("邮证编码"), QStringLiteral("兴趣爱好"), QStringLiteral("卡类型"),
            QStringLiteral("卡状态"),   QStringLiteral("卡内积分"), QStringLiteral("累计消费")};
}

bool isNumericField(int field) {
    return field == ByScore || field == ByExpenditure;
}

MemberRows members(Database &db, const MemberFilter &f) {
    Sql sql{kMembers, {}};
    MemberRows r;
    const QString v = f.value;
    const QString p = QStringLiteral(":v");
    // Each case adds exactly one where condition. The text fields bind the typed value as :v.
    switch (f.field) {
    case ByName:
        sql.filter(kWhere, prefixFilter(QStringLiteral("CustomerInfo.CustomerName"), p, v));
        break;
    case ByMobile:
        sql.filter(kWhere, likeFilter(QStringLiteral("CustomerInfo.Mobile"), p, v));
        break;
    case ByIdNumber:
        sql.filter(kWhere, prefixFilter(QStringLiteral("CardInfo.CustomerID"), p, v));
        break;
    case ByBirthday:
        sql.filter(kWhere, likeFilter(QStringLiteral("CustomerInfo.BirthDay"), p, v));
        break;
    case ByCompany:
        sql.filter(kWhere, likeFilter(QStringLiteral("CustomerInfo.Company"), p, v));
        break;
    case ByPostalCode:
        sql.filter(kWhere, likeFilter(QStringLiteral("CustomerInfo.PostalCode"), p, v));
        break;
    case ByHobby:
        sql.filter(kWhere, likeFilter(QStringLiteral("CustomerInfo.KHAH"), p, v));
        break;
    case ByType:
        sql.filter(kWhere, prefixFilter(QStringLiteral("RebateInfo.TypeName"), p, v));
        break;
    case ByState:
        // The state words the operator picked are turned into the stored state value before
        // binding.
        sql.add(QStringLiteral(" where CardInfo.CardState=:state"), QStringLiteral(":state"),
                cardqueries::cardStateFromWords(v));
        break;
    case ByScore:
    case ByExpenditure: {
        // The operator comes from the fixed list, never from typed text.
        const QStringList ops = cardqueries::comparisonOperators();
        // An op index outside the list falls back to the first operator, so only a listed operator
        // ever reaches the statement text.
        const QString op = ops.value(f.op, ops.first());
        QVariant bound;
        const QString typed = f.value2.trimmed();
        if (f.field == ByScore) {
            bool ok = false;
            // Scores must be whole numbers: "12.5" fails toLongLong and is refused.
            const qlonglong n = typed.toLongLong(&ok);
            if (ok)
                bound = n;
        } else if (const auto m = Money::parse(typed)) {
            bound = QVariant::fromValue(*m);
        }
        // With nothing bound, the query is not run, and the refusal comes with empty rows.
        if (!bound.isValid()) {
            r.outcome = badNumber();
            return r;
        }
        const QString column =
            f.field == ByScore ? QStringLiteral("CardInfo.CurrentScore") : QStringLiteral("CardInfo.TotalExpenditure");
        // Column and operator are spliced into the text, but both come from the fixed choices
        // above. Only the number is bound.
        sql.add(QStringLiteral(" where %1 %2 :n").arg(column, op), QStringLiteral(":n"), bound);
        break;
    }
    case ByCardId:
    default:
        // The whole number: the window opens with an empty one and so with an empty list.
        sql.add(QStringLiteral(" where CardInfo.CardID=:v"), p, v);
        break;
    }
    sql.text += QStringLiteral(" order by CardInfo.CardID");
    r.rows = db.query(sql.text, sql.params);
    return r;
}

bool plausibleMobile(const QString &mobile) {
    // For example, "13800138000" (11 digits) passes, while "+8613800138000" fails both on length
    // and on '+'.
    if (mobile.size() < 7 || mobile.size() > 11)
        return false;
    for (const QChar c : mobile)
        if (!isDigit(c))
            return false;
    return true;
}

QVector<Recipient> recipientsOf(const RowSet &rows) {
    QVector<Recipient> out;
    out.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i)
        out.push_back({rows.value(i, QStringLiteral("Mobile")).toString().trimmed(),
                       rows.value(i, QStringLiteral("CustomerName")).toString(),
                       rows.value(i, QStringLiteral("CardCustID")).toLongLong(),
                       rows.value(i, QStringLiteral("CustomerID")).toString()});
    return out;
}

QString sendTimeText(const Schedule &schedule) {
    // When not scheduled, the empty text goes to the gateway as the send time.
    if (!schedule.on)
        return {};
    return schedule.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           schedule.time.toString(QStringLiteral("HH:mm:ss"));
}

SendResult send(AppContext &ctx, Window window, const QVector<Recipient> &given, const QString &text,
                const Schedule &schedule) {
    SendResult r;
    // sent has one flag per given recipient, all false at first. record can therefore index it by
    // the positions in given, including members that were left out.
    r.sent = QVector<bool>(given.size(), false);
    const bool bulk = window == Window::Bulk;
    const QString textBox = bulk ? QStringLiteral("memoDXNR") : QStringLiteral("memoRL");
    // Both the flag and a gateway object are required. The later *ctx.gateway relies on this check
    // having passed.
    const bool loggedIn = ctx.sms.loggedIn && ctx.gateway;
    if (bulk) {
        if (given.isEmpty()) {
            refusal(r, Outcome::refuse(QStringLiteral("请先查询要发送短信的客户!"), QStringLiteral("btnQuery")));
            return r;
        }
        if (text.isEmpty()) {
            refusal(r, Outcome::refuse(QStringLiteral("请输入短信内容!"), textBox));
            return r;
        }
        if (!loggedIn) {
            r.accountNeeded = true;
            refusal(r, Outcome::refuse(QStringLiteral("请先注册短信账户!")));
            return r;
        }
        // A networkPresent function that is not set counts as offline. Only the bulk window checks
        // this.
        if (!ctx.networkPresent || !ctx.networkPresent()) {
            refusal(r, Outcome::refuse(QStringLiteral("现在还没有联机在线!")));
            return r;
        }
    } else {
        // The single window checks the login before its list and text, which is the reverse of the
        // bulk order.
        if (!loggedIn) {
            r.accountNeeded = true;
            refusal(r, Outcome::refuse(QStringLiteral("请先注册短信账户!")));
            return r;
        }
        if (given.isEmpty()) {
            refusal(r, Outcome::refuse(QStringLiteral("请先输入要发送短信的手机号码!"), QStringLiteral("edtsj")));
            return r;
        }
        if (text.isEmpty()) {
            refusal(r, Outcome::refuse(QStringLiteral("请输入短信内容!"), textBox));
            return r;
        }
    }

    // Members without a number the gateway could take are left out and counted.
    QVector<int> chosen; // indexes into given
    // Only the bulk window filters. The single window passes every number, even one that
    // plausibleMobile would reject.
    for (int i = 0; i < given.size(); ++i) {
        if (!bulk || plausibleMobile(given[i].mobile))
            chosen << i;
        else
            ++r.skipped;
    }
    // Only the bulk window can reach this, since the single window's list is non-empty and wholly
    // chosen.
    if (chosen.isEmpty()) {
        refusal(r, Outcome::refuse(QStringLiteral("所选会员都没有可用的手机号码，没有发送短信!"),
                                   QStringLiteral("btnQuery")));
        return r;
    }

    SmsGateway &gw = *ctx.gateway;
    const int handle = ctx.sms.handle;
    int balance = 0;
    // A failed balance query becomes a notice, and the send goes on without any balance check.
    if (gw.SkQueryAccu(handle, &balance) != 0) {
        r.notices << Outcome::refuse(QStringLiteral("查询组件异常!"));
    } else if (qint64(balance) < qint64(chosen.size()) * kUnitsPerMessage) {
        refusal(r, Outcome::refuse(QStringLiteral("短信账户余额不足，不能发送短信!")));
        return r;
    }

    QStringList numbers;
    for (int i : chosen)
        numbers << given[i].mobile;
    const QString mobiles = numbers.join(QStringLiteral("\r\n"));
    // Each buffer twice the size of the recipients text, as the client library expects.
    const qsizetype size = 2 * mobiles.toLocal8Bit().size();
    QByteArray buffer1(size, '\0');
    QByteArray buffer2(size, '\0');
    // The reserved argument is always empty, and the send-time text is empty for an immediate
    // send.
    if (gw.SkMultiSend(handle, 101, sendTimeText(schedule), QString(), mobiles, text, buffer1, buffer2) != 0) {
        refusal(r, Outcome::refuse(QStringLiteral("发送失败，请确认!")));
        return r;
    }

    // Latin-1 is enough for the digits. NULs become spaces so that they act as non-digit
    // separators for takeSent across the whole buffer.
    QString listed = QString::fromLatin1(buffer1);
    listed.replace(QChar(0), QLatin1Char(' '));
    // Each chosen recipient claims its own occurrence. A number given twice counts as sent twice
    // only if the gateway lists it twice.
    for (int i : chosen) {
        if (takeSent(listed, given[i].mobile)) {
            r.sent[i] = true;
            ++r.sentCount;
        }
    }
    // allSent is measured against the chosen recipients, so members skipped for their number do
    // not make it false.
    r.allSent = r.sentCount == chosen.size();
    r.outcome = resultMessage(window, r.sentCount, int(chosen.size()), r.skipped);
    // When nothing was sent, nothing is recorded, and outcome already holds the failure.
    if (r.sentCount == 0)
        return r;
    try {
        // The rows are written only after the gateway accepted the batch. On a database error,
        // outcome keeps the send's message and the failure goes into recordFailure instead.
        record(ctx, window, given, r.sent, text, schedule.on);
    } catch (const DbError &e) {
        // The messages are gone already: say that they were sent and that their record is missing.
        errorlog::write(QStringLiteral("记录已发送短信"), e);
        r.recordFailure = Outcome::refuse(
            QStringLiteral("短信已经发出%1条，但发送记录保存失败，已发送短信查询中将查不到这些短信!\n%2")
                .arg(r.sentCount)
                .arg(e.text()),
            {}, Prompts::Icon::Error);
    }
    return r;
}

Outcome checkTypedNumber(const QString &typed) {
    const QString number = typed.trimmed();
    if (number.isEmpty())
        return Outcome::refuse(QStringLiteral("请输入要发送短信的手机号码!"), QStringLiteral("edtsj"));
    // Only emptiness and length are checked, both after trimming. Characters other than digits are
    // not looked at here.
    if (number.size() > 11)
        return Outcome::refuse(QStringLiteral("手机号长度不能超过11位!"), QStringLiteral("edtsj"));
    Outcome o = Outcome::success();
    // value carries the trimmed number for the window to add to its list.
    o.value = number;
    return o;
}

Outcome importNumbers(const QString &path, QVector<Recipient> &list, int *added) {
    int count = 0;
    // *added is zeroed first, so an unreadable workbook reports 0 added.
    if (added)
        *added = 0;
    std::unique_ptr<members::WorkbookReader> book;
    try {
        book = members::openWorkbook(path);
    } catch (const members::WorkbookError &e) {
        return Outcome::refuse(e.text(), {}, Prompts::Icon::Error);
    }
    // Seeding the set with the list's numbers skips numbers already in the list, as well as
    // repeats within a sheet and across sheets.
    QSet<QString> known;
    for (const Recipient &r : list)
        known.insert(r.mobile);
    for (int sheet = 0; sheet < book->sheetCount(); ++sheet) {
        const int rows = book->rowCount(sheet);
        // Row 0 of each sheet is passed over, so reading starts at the second row.
        for (int row = 1; row < rows; ++row) {
            const QString mobile = book->cell(sheet, row, 0).trimmed();
            if (mobile.isEmpty() || known.contains(mobile))
                continue;
            known.insert(mobile);
            // Imported entries belong to no customer: custId is -1 and idNumber is empty.
            list.push_back({mobile, book->cell(sheet, row, 1).trimmed(), -1, QString()});
            ++count;
        }
    }
    if (added)
        *added = count;
    // Success is returned even when nothing was added; the count is only in *added.
    return Outcome::success();
}

RowSet sentMessages(Database &db, const SentFilter &f) {
    Sql sql{QStringLiteral("select sendSMS.custname as custname,CustomerInfo.Sex as Sex,sendSMS.mobileNum as mobileNum,"
                           "sendSMS.sendtime as sendtime,sendSMS.sendcontent as sendcontent,CustomerInfo.Addr as Addr,"
                           "sendSMS.ID as ID from sendSMS left outer join CustomerInfo"
                           " on sendSMS.SendCustID=CustomerInfo.CustID"),
            {}};
    // The mobile condition is always added, so it carries the where and every later condition
    // starts with and.
    sql.filter(kWhere, likeFilter(QStringLiteral("sendSMS.mobileNum"), QStringLiteral(":mobile"), f.mobile));
    if (!f.name.isEmpty())
        sql.filter(kAnd, likeFilter(QStringLiteral("sendSMS.custname"), QStringLiteral(":name"), f.name));
    if (!f.address.isEmpty())
        sql.filter(kAnd, likeFilter(QStringLiteral("CustomerInfo.Addr"), QStringLiteral(":addr"), f.address));
    if (f.byTime) {
        // Both bounds are the start of their day: the last day itself adds only its midnight.
        sql.add(QStringLiteral(" and sendSMS.sendtime>=:from"), QStringLiteral(":from"), cardqueries::dayStart(f.from));
        sql.add(QStringLiteral(" and sendSMS.sendtime<=:to"), QStringLiteral(":to"), cardqueries::dayStart(f.to));
    }
    // All rows of one send share a single sendtime, so ordering by ID as well keeps them in the
    // order they were inserted.
    sql.text += QStringLiteral(" order by sendSMS.sendtime,sendSMS.ID");
    return db.query(sql.text, sql.params);
}

} // namespace smssend
