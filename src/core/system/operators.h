#pragma once

#include "app/refusal.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>

class AppContext;
class Database;

// Operators (Users) and their permission codes (UserPurviews).
//
// Passwords are stored as hashes only. The operator dialog never holds a stored password: when
// changing an operator both password boxes start with unchangedMarker(), and while both still hold
// it the stored hash is kept.
namespace operators {

inline constexpr int kPurview = 2029;            // operators added, changed, deleted
inline constexpr int kPermissionsPurview = 4050; // permissions changed
inline constexpr int kBackupCode = 2030;         // backup and restore
inline constexpr int kOldBackupCode = 4060;      // the same right as older databases stored it

inline const QString kAdmin = QStringLiteral("admin");

struct Operator {
    QString id;
    QString name;
    int type = 0; // 0 操作员, 1 管理员
    QString tele;
    QString bz;
};

// Every operator in the order added: UserID,UserName,UserTele,UserType,UserBZ (never the password).
RowSet list(Database &db);
// Every operator but "admin", in the same order and columns.
RowSet listForPermissions(Database &db);
std::optional<Operator> find(Database &db, const QString &id);

// "操作员" for type 0, "管理员" for type 1.
QString typeText(int type);

// What both password boxes hold while a change keeps the stored password. Not typeable.
QString unchangedMarker();

// The dialog's 确定 when adding. Refusals in this order, each focusing its box: empty id
// ("fedtID"), id taken ("fedtID", also when another workstation took it meanwhile), empty name
// ("fedtXM"), password and confirmation differ ("fedtMM"). Logged under 2029.
Outcome add(AppContext &ctx, const Operator &op, const QString &password, const QString &confirmation);

// The dialog's 确定 when changing: "admin" is refused, then empty name and differing passwords.
// With both boxes still at unchangedMarker() the password is kept. Logged under 2029.
Outcome modify(AppContext &ctx, const Operator &op, const QString &password, const QString &confirmation);

// The question 删除 asks.
QString deleteQuestion(const QString &name);

// 删除: removes the operator and his permissions in one transaction; his bills, card movements and
// log rows stay. Refused for "admin", for the logged-in operator, while bills he opened are still
// open and while bills he settled are not handed over ("该操作员还有未交班的账单，不能删除!"); then
// the question (deleteQuestion). The delete itself repeats those checks. A
// database error rolls back, is logged as a failure and refused with "删除操作员出错!".
Outcome remove(AppContext &ctx, const QString &id, const QString &name, const Confirm &confirm);

// One entry of the permission window's lists.
struct Permission {
    int code;
    QString caption;
};
// The front-desk list (QHTBZ 1) and the back-office list (QHTBZ 2) in the window's order. The
// back list holds the two card-password codes only while card passwords are in use, and grants
// backup and restore as 2030.
QVector<Permission> frontPermissions();
QVector<Permission> backPermissions(bool cardPasswords);

// The codes an operator holds, by side (1 front, 2 back); a stored 4060 reads as 2030.
struct Granted {
    QSet<int> front, back;
};
Granted granted(Database &db, const QString &id);

// The permission code as it is checked: 4060 is backup and restore, 2030.
int effectiveCode(int code);

// 保存: after the question "确认要给操作员<name>授权吗?", rewrites the operator's rows for the codes
// the window showed (shownFront, shownBack) to exactly the ticked ones, in one transaction. Rows
// for codes not shown are kept. Refused without an operator ("没有要授权的操作员!", focus the grid
// "DBGridEh1"), for "admin", and when the operator no longer exists. Logged under 4050.
Outcome savePermissions(AppContext &ctx, const QString &id, const QString &name, const QList<int> &shownFront,
                        const QList<int> &shownBack, const QList<int> &tickedFront, const QList<int> &tickedBack,
                        const Confirm &confirm);

} // namespace operators
