/*
 * Implements the test fixture. A static check exits with 77 before any test when a PostgreSQL run
 * has no server. The recording prompts log what they are shown and answer from queues. TestApp
 * builds a temporary application folder; on the server it also writes a config.ini naming a
 * per-case schema. It then opens the data module through an AppContext, and on destruction closes
 * it and drops that schema. The remaining helpers act on the open database directly: refusing
 * writes by trigger, logging in without the dialog, adding operators and replacing TXSZ values.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "app/errorlog.h"
#include "app/login.h"
#include "app/passwords.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {
// The second run of a suite needs its server: without one it says so and counts as skipped
// (ctest SKIP_RETURN_CODE), never as passed.
const bool kServerChecked = [] {
    // The check runs once, during static initialization, before any test function; the engine name
    // is matched case-insensitively, so "PostgreSQL" counts as well.
    if (qEnvironmentVariable("TARVEL_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0 &&
        qEnvironmentVariableIsEmpty("TARVEL_TEST_PG")) {
        std::fputs("TARVEL_TEST_PG is not set: no PostgreSQL test server for this run (scripts/test starts one)\n",
                   stderr);
        // 77 is the code ctest is told to read as a skip; exiting here means no case of the suite
        // runs at all.
        std::exit(77);
    }
    return true;
}();
} // namespace

bool TestApp::onServer() {
    // Whenever this runs, kServerChecked is already true, since a failed check has exited, so the
    // engine variable alone decides the answer.
    return kServerChecked &&
           qEnvironmentVariable("TARVEL_TEST_ENGINE").compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0;
}

QString TestApp::serverConnection() {
    return qEnvironmentVariable("TARVEL_TEST_PG");
}

void RecordingPrompts::message(const QString &title, Icon icon, const QString &text) {
    shown.push_back({QStringLiteral("message"), title, icon, text, Button::Yes});
}

bool RecordingPrompts::question(const QString &title, Icon icon, const QString &text, Button defaultButton) {
    shown.push_back({QStringLiteral("question"), title, icon, text, defaultButton});
    // Answers are consumed in order, one per question; once the queue runs dry every further
    // question gets Yes.
    return answers.isEmpty() ? true : answers.dequeue();
}

namespace {
class RecordedProgress : public ProgressReport {
public:
    explicit RecordedProgress(RecordingPrompts &p) : m_p(p) {}
    bool step(qint64 done) override {
        m_p.progressSteps << done;
        // Returning false asks the caller to cancel: with cancelProgressAt 5, steps 3 and 4
        // continue and step 5 cancels, though step 5 is still recorded.
        return m_p.cancelProgressAt < 0 || done < m_p.cancelProgressAt;
    }

private:
    RecordingPrompts &m_p;
};
} // namespace

// The total is ignored, and every progress reports into this one object, so the steps of several
// progresses pile up in one list.
std::unique_ptr<ProgressReport> RecordingPrompts::progress(const QString &text, qint64) {
    progressTexts << text;
    return std::make_unique<RecordedProgress>(*this);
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
    if (onServer()) {
        // seq counts the cases of this process so each schema name is new: the second TestApp in
        // process 1234 gets schema t1234_2.
        static int seq = 0;
        m_schema = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++seq);
        QFile ini(dir.filePath(QStringLiteral("config.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("cannot write config.ini");
        ini.write(QStringLiteral("[Database]\nEngine=postgresql\nConnection=%1\nSchema=%2\n")
                      .arg(serverConnection(), m_schema)
                      .toUtf8());
    }
    // ctx is built only after config.ini is written, so opening the data module sees the server
    // settings; a local run writes no config.ini here.
    ctx = std::make_unique<AppContext>(dir.path(), clock, prompts);
    datamodule::open(*ctx);
}

TestApp::~TestApp() {
    // The data module is closed first; the schema is then dropped through a separate
    // administrative connection.
    if (ctx)
        datamodule::close(*ctx);
    if (m_schema.isEmpty())
        return;
    // A failed drop only produces a warning, since a destructor must not throw; the schema then
    // stays on the server.
    try {
        Database::Server server;
        server.connection = serverConnection();
        auto admin = Database::connect(server, QString());
        const QString drop =
            admin
                ->scalar(QStringLiteral("select format('drop schema if exists %I cascade', cast(:s as text))"),
                         {{QStringLiteral(":s"), m_schema}})
                .toString();
        admin->execScript(drop);
    } catch (const DbError &e) {
        qWarning("could not drop the test schema: %s", qPrintable(e.text()));
    }
}

std::unique_ptr<Database> TestApp::connectAgain() {
    return datamodule::connectDatabase(*ctx);
}

void TestApp::refuseWrites(const QString &table, const QString &operation, const QString &message,
                           const QString &timing) {
    // Test code: table, operation and text are the test's own constants.
    const QString name = QStringLiteral("refuse_%1_%2").arg(table, operation);
    // PostgreSQL needs a trigger function that raises the message; the other engine aborts inline
    // with raise(abort, ...) in the trigger body.
    if (db().engine() == Database::Engine::PostgreSQL) {
        db().execScript(QStringLiteral("create function %1() returns trigger language plpgsql as $$ begin "
                                       "raise exception '%2'; end $$; create trigger %1 %3 %4 on %5 for each row "
                                       "execute function %1();")
                            .arg(name, message, timing, operation, table));
    } else {
        db().execScript(QStringLiteral("create trigger %1 %2 %3 on %4 begin select raise(abort,'%5'); end")
                            .arg(name, timing, operation, table, message));
    }
}

void TestApp::loginAs(const QString &userId) {
    const RowSet r = db().query(QStringLiteral("select UserID,UserName,UserType from Users where UserID=:id"),
                                {{QStringLiteral(":id"), userId}});
    // qFatal ends the whole test run, not only the current case.
    if (r.isEmpty())
        qFatal("no such operator");
    ctx->operatorId = r.rows[0][0].toString();
    ctx->operatorName = r.rows[0][1].toString();
    // The user record takes the type stored in Users and the mask login::accessMask computes for
    // the same operator; LoadPermissions runs after, so it sees the new operator.
    ctx->user = {ctx->operatorId, ctx->operatorName, r.rows[0][2].toInt(), login::accessMask(db(), ctx->operatorId)};
    ctx->LoadPermissions();
}

void TestApp::addOperator(const QString &id, const QString &password, const QList<int> &codes, int type) {
    db().exec(QStringLiteral("insert into Users(UserID,UserName,UserType,UserPwd) values(:id,:name,:type,:pwd)"),
              {{QStringLiteral(":id"), id},
               {QStringLiteral(":name"), id + QStringLiteral("名")},
               {QStringLiteral(":type"), type},
               {QStringLiteral(":pwd"), passwords::hash(password)}});
    // Codes below 2000 are stored with QHTBZ 1 and the rest with 2: 1008 gets 1 and 2014 gets 2.
    for (int c : codes)
        db().exec(QStringLiteral("insert into UserPurviews(UserID,PurviewID,QHTBZ) values(:id,:c,:q)"),
                  {{QStringLiteral(":id"), id}, {QStringLiteral(":c"), c}, {QStringLiteral(":q"), c < 2000 ? 1 : 2}});
}

void TestApp::setTx(const QString &name, const QString &value) {
    // Deleting first makes this a replace: two calls with one name leave a single row holding the
    // later value.
    db().exec(QStringLiteral("delete from TXSZ where TX_Name=:n"), {{QStringLiteral(":n"), name}});
    db().exec(QStringLiteral("insert into TXSZ(TX_Name,TX_Value) values(:n,:v)"),
              {{QStringLiteral(":n"), name}, {QStringLiteral(":v"), value}});
}
