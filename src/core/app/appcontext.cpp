/*
 * Holds the process-wide state and routes operation logging and permission checks through the
 * shared database connection and clock. Each WriteOpLog row is stamped with the clock's database
 * text time. LoadPermissions needs db open and operatorId set, and fills the list that
 * HasPermission reads.
 */
#include "app/appcontext.h"

#include "app/clock.h"
#include "app/database.h"
#include "app/util.h"
#include "system/operators.h"

#include <QDir>

AppContext::AppContext(QString dir, Clock &c, Prompts &p)
    : appDir(std::move(dir)), clock(&c), prompts(&p), networkPresent(IsNetworkPresent) {}

AppContext::~AppContext() = default;

QString AppContext::databasePath() const {
    return QDir(appDir).filePath(QStringLiteral("data/ZevEdodOde.dat"));
}

void AppContext::WriteOpLog(int purviewId, const QString &result, const QString &description) {
    // Logs under whatever operatorId holds at call time.
    WriteOpLog(operatorId, purviewId, result, description);
}

void AppContext::WriteOpLog(const QString &userId, int purviewId, const QString &result, const QString &description) {
    db->exec(QStringLiteral("Insert Into OpLog(UserID,PurviewID,Result,Description,OpTime) "
                            "Values(:UserID,:PurviewID,:Res,:Desc,:OpTime)"),
             {{QStringLiteral(":UserID"), userId},
              {QStringLiteral(":PurviewID"), purviewId},
              {QStringLiteral(":Res"), result},
              {QStringLiteral(":Desc"), description},
              {QStringLiteral(":OpTime"), clock->nowText()}});
}

void AppContext::LoadPermissions() {
    // Cleared first so a new operator never keeps the previous operator's codes.
    permissions.clear();
    Statement st =
        db->prepare(QStringLiteral("select PurviewID from UserPurviews where UserID=:id order by PurviewID"));
    st.bind(QStringLiteral(":id"), operatorId);
    // The 60 limit counts distinct codes only, since a code that maps to one already held is
    // skipped and does not use up a slot.
    while (st.next() && permissions.size() < 60) {
        // A stored 4060 is the backup-and-restore right that the tile checks as 2030.
        const QString code = QString::number(operators::effectiveCode(static_cast<int>(st.value(0).toLongLong())));
        if (!permissions.contains(code))
            permissions << code;
    }
}

bool AppContext::HasPermission(const QString &code) const {
    // The operator id "admin" passes every check, even with no rows loaded.
    return operatorId == QStringLiteral("admin") || permissions.contains(code);
}
