#include "app/appcontext.h"

#include "app/clock.h"
#include "app/database.h"
#include "app/util.h"

#include <QDir>

AppContext::AppContext(QString dir, Clock &c, Prompts &p)
    : appDir(std::move(dir)), clock(&c), prompts(&p), networkPresent(IsNetworkPresent) {}

AppContext::~AppContext() = default;

QString AppContext::databasePath() const {
    return QDir(appDir).filePath(QStringLiteral("data/ZevEdodOde.dat"));
}

void AppContext::WriteOpLog(int purviewId, const QString &result, const QString &description) {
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
    permissions.clear();
    Statement st =
        db->prepare(QStringLiteral("select PurviewID from UserPurviews where UserID=:id order by PurviewID"));
    st.bind(QStringLiteral(":id"), operatorId);
    while (st.next() && permissions.size() < 60)
        permissions << st.value(0).toString();
}

bool AppContext::HasPermission(const QString &code) const {
    return operatorId == QStringLiteral("admin") || permissions.contains(code);
}
