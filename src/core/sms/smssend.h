// Sending SMS through the gateway: the member query of the bulk window, the list of typed or
// imported numbers of the single-send window, the send itself with its sendSMS rows, and the
// sent-SMS query.
#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class AppContext;

namespace smssend {

// Each recipient costs the account this many balance units.
inline constexpr int kUnitsPerMessage = 10;
// The permission that may register the SMS account.
inline constexpr int kAccountPurview = 2036;

// ---- the bulk window's member query ----

enum MemberField {
    ByCardId,
    ByName,
    ByMobile,
    ByIdNumber,
    ByBirthday,
    ByCompany,
    ByPostalCode,
    ByHobby,
    ByType,
    ByState,
    ByScore,
    ByExpenditure
};
QStringList memberFieldCaptions(); // "会员卡号" ... "累计消费", by MemberField
bool isNumericField(int field);    // 卡内积分 and 累计消费 compare with a number

struct MemberFilter {
    int field = ByCardId;
    QString value;  // the card number is matched whole, the other texts as a literal prefix
    int op = 0;     // index into cardqueries::comparisonOperators()
    QString value2; // the number compared with
};

struct MemberRows {
    Outcome outcome = Outcome::success();
    RowSet rows;
};
// Cards with their members and type, by card number. Columns: CardID, CardCustID, CustomerName,
// Mobile, CustomerID, BirthDay, Company, PostalCode, KHAH, TypeName, CardState, CurrentScore,
// TotalExpenditure. An empty card number selects nothing; a value that is not a number of the
// field's kind is refused with "输入格式不正确!" (error icon) and no rows.
MemberRows members(Database &db, const MemberFilter &f);

// ---- recipients and the send ----

struct Recipient {
    QString mobile;
    QString name;
    qint64 custId = -1; // CustomerInfo.CustID; -1 for a number typed in or imported
    QString idNumber;   // the member's identity number; empty for a typed number
};

// A member's number worth giving to the gateway: 7 to 11 digits and nothing else.
bool plausibleMobile(const QString &mobile);

// The bulk window's recipients: one per member row, in order (CardCustID, CustomerName,
// CustomerID, Mobile).
QVector<Recipient> recipientsOf(const RowSet &members);

struct Schedule {
    bool on = false;
    QDate date;
    QTime time;
};

enum class Window { Bulk, Single };

struct SendResult {
    // The checks before sending refused (outcome then holds the refusal): nothing was sent.
    bool refused = false;
    // The account is not logged in: after the refusal the window opens the account window.
    bool accountNeeded = false;
    QVector<Outcome> notices; // shown first, in order ("查询组件异常!")
    Outcome outcome;          // the refusal, or what came of the send
    Outcome recordFailure;    // not ok when the sent messages could not be recorded
    QVector<bool> sent;       // per recipient given: the gateway sent it
    int sentCount = 0;
    bool allSent = false; // every number given to the gateway was sent
    int skipped = 0;      // members left out for an empty or implausible number
};

// The send of either window. Checks in the window's order, then: the account balance
// (kUnitsPerMessage per recipient; a failed balance query is a notice and the send goes on), one
// batch to the gateway, and one sendSMS row per recipient the gateway lists as sent (each listed
// number used once), all rows of the send in one transaction. The bulk window leaves out members
// without a plausible number and says how many; the single window sends every number in its list.
SendResult send(AppContext &ctx, Window window, const QVector<Recipient> &recipients, const QString &text,
                const Schedule &schedule);

// "yyyy-MM-dd HH:mm:ss", or empty when not scheduled.
QString sendTimeText(const Schedule &schedule);

// ---- the single-send window's list ----

// A typed number: trimmed, not empty, at most 11 characters. On success value holds the number.
Outcome checkTypedNumber(const QString &typed);

// Adds the numbers of every sheet of a workbook (from each sheet's second row: column A the number,
// column B the name) to list, skipping empty numbers and numbers already there. Returns how many
// were added; a workbook that cannot be read is refused with its reason (error icon).
Outcome importNumbers(const QString &path, QVector<Recipient> &list, int *added = nullptr);

// ---- the sent-SMS query ----

struct SentFilter {
    QString name, mobile, address; // literal prefixes; empty matches every row
    bool byTime = false;
    QDate from, to; // sendtime from the start of from up to the start of to, both included
};
// Columns: custname, Sex, mobileNum, sendtime, sendcontent, Addr, ID; by send time.
RowSet sentMessages(Database &db, const SentFilter &f);

} // namespace smssend
