#pragma once

#include "app/database.h"
#include "app/refusal.h"
#include "reports/reportquery.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class AppContext;

// The member register (CustomerInfo) as the back office keeps it: the member list and its quick
// find, one member's record with its photo, the member deletion with the history of its cards, and
// the rows of the member picker and the card picker. Changes are logged under permission 2001.
// The built-in no-card member (CustLX 2) is never listed, changed or deleted here.
namespace members {

inline constexpr int kPurview = 2001;

struct Member {
    qint64 custId = -1;
    QString customerName; // stored trimmed
    QString customerId;   // ID document number, copied onto every card of the member; "x" stored as "X"
    QString sex;          // "男", "女" or empty
    QString birthDay;     // "yyyy-MM-dd" as a rule; older rows may hold other text
    QString company, business, addr, postalCode, telephone, mobile, fax, eMail, web, khah, bz;
    QByteArray photo; // ZP exactly as stored (a bitmap); empty is NULL
    int custLx = 0;
    int fsbz = 0; // 1 once a card was issued
};

// The member list's quick find: one field, the typed value matched as a literal prefix.
enum Field { ByCardId, ByName, ByIdNumber, ByCompany, ByMobile, ByEmail, ByAddress };
QStringList fieldCaptions(); // "会员卡号" ... "地址", by Field
struct ListFilter {
    int field = ByCardId;
    QString value; // empty lists every member
};
// One row per card and one with an empty CardID for a member without a card. Columns: CardID,
// CustID, CustomerName, CustomerID, Sex, Telephone, Mobile, Fax, E_Mail, Company, Business, Addr,
// PostalCode, KHAH (never the photo, never a card password). By member, then card number (the row
// without a card has CardID '').
ReportQuery listQuery(const ListFilter &f);
RowSet list(Database &db, const ListFilter &f); // every row

std::optional<Member> find(Database &db, qint64 custId);

// A blank name is refused with "请输入会员姓名!" (focus "fedtCustomerName"). Success carries the
// text to show and, for add, the new CustID in Outcome::value. The writes and the log row are one
// transaction; a database error rolls it back and propagates (nothing is logged).
Outcome add(AppContext &ctx, const Member &m);
// Changes the member row (not CustLX, not FSBZ) and the ID number on each of the member's cards.
// A member that no longer exists (deleted at another workstation) fails as a database error.
Outcome modify(AppContext &ctx, const Member &m);

// Deletes the member, every card of the member and the history of each of those cards (bills and
// their lines paid with it, points exchanges, card movements), in one transaction. Rows keyed by an
// empty card number (cash bills and their movements) are never touched. A failure rolls back, logs
// the failure and is refused with "删除客户操作失败!".
Outcome remove(AppContext &ctx, qint64 custId, const QString &name);

// The birthday as it is stored on save: a stored text the picker could not show is kept unless the
// operator changed the picker; otherwise the picker's date as "yyyy-MM-dd". For a new member,
// stored is the picker's first date.
QString birthDayToStore(const QString &stored, bool pickerChanged, const QDate &picked);
// The stored text as a date for the picker; invalid when it is not "yyyy-MM-dd" (or a date-time
// starting with one).
QDate parseBirthDay(const QString &stored);

// ID document numbers (证件号码). A box takes digits only, the member dialog's also "-"; a Chinese
// resident ID number may end in the check character "X" after its 17 digits ("x" is taken too).
enum class IdKeys { Digits, DigitsAndDash };
// Whether an ID number box may hold this text; every start of an allowed number is allowed.
bool idNumberTypable(const QString &text, IdKeys keys);
// The number as stored: the check character upper-case.
QString idNumberToStore(const QString &typed);

// The member picker: members whose name and telephone start with the typed texts (literally), then
// the issued filter. Columns: CustID, CustomerName, Sex, CustomerID, Mobile, Telephone, Company,
// BirthDay, Addr, PostalCode, FSBZ.
enum Issued { AllMembers, NotIssued, IssuedOnly };
QStringList issuedCaptions(); // "所有会员", "未发卡会员", "已发卡会员"
struct PickerFilter {
    QString name, telephone;
    int issued = AllMembers;
};
ReportQuery pickerQuery(const PickerFilter &f);         // by CustID
RowSet pickerRows(Database &db, const PickerFilter &f); // every row

// The card picker: every card whatever its state, by card number. Columns: CardID, CustomerName,
// Sex, TypeName, CurrentScore, Telephone, Balance (money).
RowSet cards(Database &db);
// The card picker's filter on its loaded rows: the card numbers that contain the typed text,
// without surrounding blanks, anywhere; the text is matched literally, ignoring letter case as
// card numbers do. Blank matches all.
bool cardMatches(const QString &cardId, const QString &typed);

} // namespace members
