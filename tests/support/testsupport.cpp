#include "testsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "app/errorlog.h"
#include "app/login.h"
#include "app/passwords.h"

#include <QTest>

void RecordingPrompts::message(const QString &title, Icon icon, const QString &text) {
    shown.push_back({QStringLiteral("message"), title, icon, text});
}

bool RecordingPrompts::question(const QString &title, Icon icon, const QString &text, Button) {
    shown.push_back({QStringLiteral("question"), title, icon, text});
    return answers.isEmpty() ? true : answers.dequeue();
}

QStringList RecordingPrompts::texts() const {
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}

TestApp::TestApp(const QDateTime &now) : clock(now) {
    if (!dir.isValid())
        qFatal("no temporary folder");
    // The seed operators' hashes at the lowest cost: a fresh database per test stays fast.
    passwords::setCost(passwords::Cost::Minimum);
    errorlog::setFolder(dir.path());
    ctx = std::make_unique<AppContext>(dir.path(), clock, prompts);
    datamodule::open(*ctx);
}

TestApp::~TestApp() {
    if (ctx)
        datamodule::close(*ctx);
}

void TestApp::loginAs(const QString &userId) {
    const RowSet r = db().query(QStringLiteral("select UserID,UserName,UserType from Users where UserID=:id"),
                                {{QStringLiteral(":id"), userId}});
    if (r.isEmpty())
        qFatal("no such operator");
    ctx->operatorId = r.rows[0][0].toString();
    ctx->operatorName = r.rows[0][1].toString();
    ctx->user = {ctx->operatorId, ctx->operatorName, r.rows[0][2].toInt(), login::accessMask(db(), ctx->operatorId)};
    ctx->LoadPermissions();
}

void TestApp::addOperator(const QString &id, const QString &password, const QList<int> &codes, int type) {
    db().exec(QStringLiteral("insert into Users(UserID,UserName,UserType,UserPwd) values(:id,:name,:type,:pwd)"),
              {{QStringLiteral(":id"), id},
               {QStringLiteral(":name"), id + QStringLiteral("名")},
               {QStringLiteral(":type"), type},
               {QStringLiteral(":pwd"), passwords::hash(password)}});
    for (int c : codes)
        db().exec(QStringLiteral("insert into UserPurviews(UserID,PurviewID,QHTBZ) values(:id,:c,:q)"),
                  {{QStringLiteral(":id"), id}, {QStringLiteral(":c"), c}, {QStringLiteral(":q"), c < 2000 ? 1 : 2}});
}

void TestApp::setTx(const QString &name, const QString &value) {
    db().exec(QStringLiteral("delete from TXSZ where TX_Name=:n"), {{QStringLiteral(":n"), name}});
    db().exec(QStringLiteral("insert into TXSZ(TX_Name,TX_Value) values(:n,:v)"),
              {{QStringLiteral(":n"), name}, {QStringLiteral(":v"), value}});
}
