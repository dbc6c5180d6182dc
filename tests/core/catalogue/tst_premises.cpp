/*
 * Tests the room and hand-card catalogue functions in premises against a fresh TestApp database
 * for each test. Each test seeds K_Room and SPXX rows with the helpers below, calls one premises
 * function with an Asked callback standing in for the operator, and then checks three things: the
 * returned Outcome's message, focus and ok; the questions that were asked; and the rows left
 * behind. The tests also fix where validation sits relative to the confirmation question. Adding a
 * room refuses bad input before asking, while deleting a room or a hand card asks first and only
 * then checks whether it exists and what uses it.
 */
#include "testsupport.h"

#include "app/database.h"
#include "catalogue/premises.h"

#include <QTest>

using premises::Confirm;

namespace {

// Answers every question with `answer` and keeps what was asked.
struct Asked {
    // Returned to every question; a test sets it to false before calling confirm's result to make
    // every question a refusal.
    bool answer = true;
    // Every question text in the order it was asked, so tests can expect exactly one question, a
    // fixed count, or none at all.
    QStringList questions;
    // The returned callback captures this, so the Asked must outlive every call through it. It
    // reads answer at call time, which means a change to answer after confirm() still takes
    // effect.
    Confirm confirm() {
        return [this](const QString &q) {
            questions << q;
            return answer;
        };
    }
};

// Seeds a room with an empty note; the default name lets modify and decline tests prove that a
// room's name was left unchanged.
void addRoomRow(Database &db, const QString &no, const QString &name = QStringLiteral("标准间")) {
    db.exec(QStringLiteral("insert into K_Room(R_No,R_Name,BZ) values(:n,:m,'')"),
            {{QStringLiteral(":n"), no}, {QStringLiteral(":m"), name}});
}

// Seeds a hand card whose name equals its number (:n is bound for both columns) and whose guest
// count goes to SP_RCSL. State 0 binds an empty QString for KHConsumeSN, and any other state binds
// a fixed bill serial, so busy cards carry a bill number.
void addCardRow(Database &db, const QString &no, const QString &room, int state = 0, int guests = 0) {
    db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No,SP_State,SP_RCSL,KHConsumeSN) "
                           "values(:n,:n,:r,:s,:g,:sn)"),
            {{QStringLiteral(":n"), no},
             {QStringLiteral(":r"), room},
             {QStringLiteral(":s"), state},
             {QStringLiteral(":g"), guests},
             {QStringLiteral(":sn"), state == 0 ? QString() : QStringLiteral("202612010001")}});
}

// Binds key to :k and returns the scalar as an int; the sql passed in must use the :k placeholder.
int count(Database &db, const QString &sql, const QString &key) {
    return db.scalar(sql, {{QStringLiteral(":k"), key}}).toInt();
}

} // namespace

// QtTest runs each private slot as a test; a slot named X_data builds the rows that X reads with
// QFETCH, one run per row.
class TestPremises : public QObject {
    Q_OBJECT
private slots:
    // asked marks the only row expected to pass validation, reach the question and write. The
    // "number before name" row leaves both fields blank and expects the number message, fixing the
    // order of the checks. The "other case" row shows that a1 matches the seeded A1.
    void addRoom_data() {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("asked");
        QTest::newRow("blank number") << "   "
                                      << "大厅"
                                      << "请填写房间编号!"
                                      << "edtR_No" << false;
        QTest::newRow("blank name") << "102"
                                    << "  "
                                    << "请填写房间名称!"
                                    << "edtR_Name" << false;
        QTest::newRow("number before name") << ""
                                            << ""
                                            << "请填写房间编号!"
                                            << "edtR_No" << false;
        QTest::newRow("duplicate") << "101"
                                   << "大厅"
                                   << "该房间号已经存在!"
                                   << "edtR_No" << false;
        QTest::newRow("duplicate with blanks") << " 101 "
                                               << "大厅"
                                               << "该房间号已经存在!"
                                               << "edtR_No" << false;
        QTest::newRow("duplicate other case") << "a1"
                                              << "大厅"
                                              << "该房间号已经存在!"
                                              << "edtR_No" << false;
        QTest::newRow("new") << " 102 "
                             << " 贵宾房 "
                             << "增加房间成功!"
                             << "" << true;
    }
    void addRoom() {
        QFETCH(QString, no);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, asked);
        TestApp app;
        // Two seeded rooms give the duplicate rows something to collide with; the trimmed and
        // case-folded inputs must find them.
        addRoomRow(app.db(), QStringLiteral("101"));
        addRoomRow(app.db(), QStringLiteral("A1"));
        Asked ask;
        // The note is padded with blanks so the success row can check that the note is trimmed as
        // well as the number and name.
        const Outcome o = premises::addRoom(app.db(), {no, name, QStringLiteral(" 说明 ")}, ask.confirm());
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        // Only the "new" row succeeds, so ok must equal asked for every row.
        QCOMPARE(o.ok, asked);
        QCOMPARE(ask.questions, asked ? QStringList{QStringLiteral("确认要增加房间吗?")} : QStringList{});
        // A refusal must leave the two seeded rooms; success adds exactly one.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room")).toInt(), asked ? 3 : 2);
        if (asked) {
            // The lookup uses the trimmed number 102, so finding a row proves the padded " 102 "
            // was stored without blanks.
            const RowSet r = app.db().query(QStringLiteral("select R_Name,BZ from K_Room where R_No='102'"));
            QCOMPARE(r.size(), 1);
            QCOMPARE(r.value(0, QStringLiteral("R_Name")).toString(), QStringLiteral("贵宾房"));
            QCOMPARE(r.value(0, QStringLiteral("BZ")).toString(), QStringLiteral("说明"));
        }
    }

    // Each of the four calls passes its own validation, so each reaches the question: 102 is a new
    // room, 101 exists, 002 is a new card and 001 is a free card. A declined question must return
    // not ok with an empty message, ask once per call and write nothing.
    void declinedQuestionWritesNothing() {
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        addCardRow(app.db(), QStringLiteral("001"), QStringLiteral("101"));
        Asked no;
        no.answer = false;
        Outcome o = premises::addRoom(app.db(), {QStringLiteral("102"), QStringLiteral("x"), {}}, no.confirm());
        QVERIFY(!o.ok);
        QVERIFY(o.message.isEmpty());
        o = premises::modifyRoom(app.db(), {QStringLiteral("101"), QStringLiteral("改"), {}}, no.confirm());
        QVERIFY(!o.ok && o.message.isEmpty());
        o = premises::addHandCard(app.db(), {QStringLiteral("002"), {}, QStringLiteral("101"), {}}, no.confirm());
        QVERIFY(!o.ok && o.message.isEmpty());
        o = premises::deleteHandCard(app.db(), false, QStringLiteral("001"), no.confirm());
        QVERIFY(!o.ok && o.message.isEmpty());
        // Four calls, four questions: each function asks exactly once and stops at the refusal.
        QCOMPARE(no.questions.size(), 4);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 1);
        // The name is still the helper's default, so the declined modify wrote nothing.
        QCOMPARE(app.db().scalar(QStringLiteral("select R_Name from K_Room")).toString(), QStringLiteral("标准间"));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SPXX")).toInt(), 1);
    }

    // A quote typed in a number is data: stored as typed and found again by the duplicate check.
    void quoteInNumberIsData() {
        TestApp app;
        Asked ask;
        // The quote in both number and name must be stored as typed for the next call's duplicate
        // check to match it.
        QVERIFY(premises::addRoom(app.db(), {QStringLiteral("1'0"), QStringLiteral("房'"), {}}, ask.confirm()).ok);
        QCOMPARE(premises::addRoom(app.db(), {QStringLiteral("1'0"), QStringLiteral("x"), {}}, ask.confirm()).message,
                 QStringLiteral("该房间号已经存在!"));
        // A card number shaped like a SQL condition must be stored as a plain value in a room
        // whose number itself holds a quote.
        QVERIFY(
            premises::addHandCard(app.db(), {QStringLiteral("' or 1=1"), {}, QStringLiteral("1'0"), {}}, ask.confirm())
                .ok);
        // Exactly one row matches the bound value, so the text was stored as a single literal
        // number.
        QCOMPARE(
            count(app.db(), QStringLiteral("select count(*) from SPXX where SP_No=:k"), QStringLiteral("' or 1=1")), 1);
        // The room holds the card just added, so deleting it is refused.
        QCOMPARE(premises::deleteRoom(app.db(), false, QStringLiteral("1'0"), ask.confirm()).message,
                 QStringLiteral("该房间有手牌，不能删除!"));
        // Deleting the card first clears the way; the room delete that follows then succeeds and
        // leaves K_Room empty.
        QCOMPARE(premises::deleteHandCard(app.db(), false, QStringLiteral("' or 1=1"), ask.confirm()).message,
                 QStringLiteral("手牌删除成功!"));
        QCOMPARE(premises::deleteRoom(app.db(), false, QStringLiteral("1'0"), ask.confirm()).message,
                 QStringLiteral("房间删除成功!"));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 0);
    }

    // focus names the input field to return to. The number errors leave it empty, and only the
    // blank-name row points at edtR_Name.
    void modifyRoom_data() {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("blank number") << " "
                                      << "x"
                                      << "请选择要修改的房间编号!"
                                      << "";
        QTest::newRow("blank name") << "101"
                                    << " "
                                    << "请填写房间名称!"
                                    << "edtR_Name";
        QTest::newRow("unknown number") << "109"
                                        << "x"
                                        << "该房间号不存在!"
                                        << "";
        QTest::newRow("trimmed number") << " 101 "
                                        << " 豪华间 "
                                        << "修改房间信息成功!"
                                        << "";
    }
    void modifyRoom() {
        QFETCH(QString, no);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        addRoomRow(app.db(), QStringLiteral("102"));
        Asked ask;
        const Outcome o = premises::modifyRoom(app.db(), {no, name, QStringLiteral("b")}, ask.confirm());
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        // Outcome.ok is not compared here, so success is derived from the message.
        const bool done = message == QStringLiteral("修改房间信息成功!");
        QCOMPARE(ask.questions.size(), done ? 1 : 0);
        // Ordering by rowid keeps insertion order. Only 101 may change, and only on success, which
        // shows that the trimmed " 101 " picked exactly one row and that 102 kept its default
        // name.
        QCOMPARE(app.db().query(QStringLiteral("select R_No,R_Name from K_Room order by rowid")).rows,
                 (QVector<QVector<QVariant>>{
                     {QStringLiteral("101"), done ? QStringLiteral("豪华间") : QStringLiteral("标准间")},
                     {QStringLiteral("102"), QStringLiteral("标准间")}}));
    }

    // adding and a blank number are refused before the question, while an unknown number and a
    // room with cards are refused after it. Card states 0, 1 and 3 all block the delete, so any
    // card in the room keeps it, whatever its state.
    void deleteRoom_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("no");
        QTest::addColumn<int>("cardState"); // -1: the room has no hand card
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");
        QTest::newRow("while adding") << true << "101" << -1 << "正在增加房间，不可执行删除操作!" << false;
        QTest::newRow("blank number") << false << "  " << -1 << "请选择要删除的房间!" << false;
        QTest::newRow("unknown") << false << "109" << -1 << "该房间号不存在!" << true;
        QTest::newRow("free card") << false << "101" << 0 << "该房间有手牌，不能删除!" << true;
        QTest::newRow("consuming card") << false << "101" << 1 << "该房间有手牌，不能删除!" << true;
        QTest::newRow("reserved card") << false << "101" << 3 << "该房间有手牌，不能删除!" << true;
        QTest::newRow("no cards, trimmed") << false << " 101 " << -1 << "房间删除成功!" << true;
    }
    void deleteRoom() {
        QFETCH(bool, adding);
        QFETCH(QString, no);
        QFETCH(int, cardState);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        addRoomRow(app.db(), QStringLiteral("102"));
        // Card 900 sits in room 102, so SPXX is never empty, and a card in another room must not
        // block deleting 101.
        addCardRow(app.db(), QStringLiteral("900"), QStringLiteral("102"));
        if (cardState >= 0)
            addCardRow(app.db(), QStringLiteral("001"), QStringLiteral("101"), cardState);
        // Bills on the room do not keep it: only hand cards are consulted.
        app.db().exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,XFRH) values('202612010001','101')"));
        Asked ask;
        // The room is fixed at 101 in the count below, so the " 101 " row also proves the number
        // is trimmed before lookup.
        const Outcome o = premises::deleteRoom(app.db(), adding, no, ask.confirm());
        QCOMPARE(o.message, message);
        QCOMPARE(ask.questions, asked ? QStringList{QStringLiteral("确认要删除该房间吗?")} : QStringList{});
        const bool done = message == QStringLiteral("房间删除成功!");
        QCOMPARE(o.ok, done);
        QCOMPARE(count(app.db(), QStringLiteral("select count(*) from K_Room where R_No=:k"), QStringLiteral("101")),
                 done ? 0 : 1);
        // Cards are never removed along with a room: the count is two when card 001 was added and
        // one otherwise.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SPXX")).toInt(), cardState >= 0 ? 2 : 1);
    }

    // focus names the field to return to: edtSP_No for number problems and cmbRoom when no room
    // was chosen.
    void addHandCard_data() {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("blank number") << "  "
                                      << "101"
                                      << "请输入手牌编号!"
                                      << "edtSP_No";
        QTest::newRow("no room") << "002"
                                 << ""
                                 << "请选择一个房间!"
                                 << "cmbRoom";
        QTest::newRow("duplicate with blanks") << " 001 "
                                               << "101"
                                               << "该手牌号已经存在!"
                                               << "edtSP_No";
        QTest::newRow("new") << " 002 "
                             << "101"
                             << "增加手牌成功!"
                             << "";
    }
    void addHandCard() {
        QFETCH(QString, no);
        QFETCH(QString, room);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        addCardRow(app.db(), QStringLiteral("001"), QStringLiteral("101"));
        Asked ask;
        // The name and note are padded with blanks so the success row can check that both are
        // trimmed.
        const Outcome o = premises::addHandCard(
            app.db(), {no, QStringLiteral(" 男宾 "), room, QStringLiteral(" 备注 ")}, ask.confirm());
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        QCOMPARE(ask.questions.size(), o.ok ? 1 : 0);
        if (o.ok) {
            const RowSet r = app.db().query(
                QStringLiteral("select SP_Name,R_No,BZ,SP_State,SP_RCSL,KHConsumeSN from SPXX where SP_No='002'"));
            QCOMPARE(r.size(), 1);
            // A new card is stored with its trimmed name and note, state 0, a guest count of 1 and
            // an empty bill serial.
            QCOMPARE(r.rows[0], (QVector<QVariant>{QStringLiteral("男宾"), QStringLiteral("101"),
                                                   QStringLiteral("备注"), 0, 1, QString()}));
        } else {
            // A refusal leaves only the seeded card.
            QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SPXX")).toInt(), 1);
        }
    }

    // A busy card can be changed; its state, its bill and the bill's guest count stay.
    void modifyBusyHandCard() {
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        addRoomRow(app.db(), QStringLiteral("102"));
        // A busy card: state 1, four guests and the helper's bill serial.
        addCardRow(app.db(), QStringLiteral("001"), QStringLiteral("101"), 1, 4);
        Asked ask;
        const Outcome o = premises::modifyHandCard(
            app.db(), {QStringLiteral(" 001 "), QStringLiteral("新名"), QStringLiteral("102"), QStringLiteral("b")},
            ask.confirm());
        QCOMPARE(o.message, QStringLiteral("修改手牌信息成功!"));
        QCOMPARE(ask.questions, QStringList{QStringLiteral("确认要修改该手牌信息吗?")});
        const RowSet r =
            app.db().query(QStringLiteral("select SP_No,SP_Name,R_No,BZ,SP_State,SP_RCSL,KHConsumeSN from SPXX"));
        QCOMPARE(r.size(), 1);
        // The name, room and note change to the new values; state 1, guest count 4 and the bill
        // serial are kept.
        QCOMPARE(r.rows[0], (QVector<QVariant>{QStringLiteral("001"), QStringLiteral("新名"), QStringLiteral("102"),
                                               QStringLiteral("b"), 1, 4, QStringLiteral("202612010001")}));
        // A free card's count goes back to 1.
        addCardRow(app.db(), QStringLiteral("002"), QStringLiteral("101"), 0, 3);
        QVERIFY(premises::modifyHandCard(
                    app.db(), {QStringLiteral("002"), QStringLiteral("x"), QStringLiteral("101"), {}}, ask.confirm())
                    .ok);
        QCOMPARE(app.db().scalar(QStringLiteral("select SP_RCSL from SPXX where SP_No='002'")).toInt(), 1);
    }

    // Every row here is refused before the question and must leave the seeded card untouched.
    void modifyHandCardRefusals_data() {
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("blank number") << ""
                                      << "101"
                                      << "请选择要修改的房间编号!"
                                      << "";
        QTest::newRow("no room") << "001"
                                 << ""
                                 << "请选择一个房间!"
                                 << "cmbRoom";
        // The number picks the row; a number that is not there changes nothing and adds nothing.
        QTest::newRow("unknown number") << "002"
                                        << "101"
                                        << "该手牌号不存在!"
                                        << "";
    }
    void modifyHandCardRefusals() {
        QFETCH(QString, no);
        QFETCH(QString, room);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        // The seeded card has 3 guests and the name 001, so any write would show up: the name
        // would become x and a free card's count would go back to 1.
        addCardRow(app.db(), QStringLiteral("001"), QStringLiteral("101"), 0, 3);
        Asked ask;
        const Outcome o = premises::modifyHandCard(app.db(), {no, QStringLiteral("x"), room, {}}, ask.confirm());
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        // None of the refusals reaches the question.
        QVERIFY(ask.questions.isEmpty());
        QCOMPARE(app.db().query(QStringLiteral("select SP_No,SP_Name,SP_RCSL from SPXX")).rows,
                 (QVector<QVector<QVariant>>{{QStringLiteral("001"), QStringLiteral("001"), 3}}));
    }

    // States 1, 2 and 3 are all refused as not free; only state 0 can be deleted.
    void deleteHandCard_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("no");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("while adding") << true << "001" << 0 << "正在增加手牌，不可执行删除操作!";
        QTest::newRow("blank") << false << " " << 0 << "请选择要删除的手牌!";
        QTest::newRow("unknown") << false << "009" << 0 << "该手牌号不存在!";
        QTest::newRow("consuming") << false << "001" << 1 << "该手牌目前为非空闲状态，不能删除!";
        QTest::newRow("opened") << false << "001" << 2 << "该手牌目前为非空闲状态，不能删除!";
        QTest::newRow("reserved") << false << "001" << 3 << "该手牌目前为非空闲状态，不能删除!";
        QTest::newRow("free, trimmed") << false << " 001 " << 0 << "手牌删除成功!";
    }
    void deleteHandCard() {
        QFETCH(bool, adding);
        QFETCH(QString, no);
        QFETCH(int, state);
        QFETCH(QString, message);
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        addCardRow(app.db(), QStringLiteral("001"), QStringLiteral("101"), state);
        Asked ask;
        const Outcome o = premises::deleteHandCard(app.db(), adding, no, ask.confirm());
        QCOMPARE(o.message, message);
        // adding and a blank number are refused before the question; an unknown number and a busy
        // card are refused after it.
        QCOMPARE(ask.questions.size(), adding || no.trimmed().isEmpty() ? 0 : 1);
        // The row disappears only when the delete reports ok.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SPXX")).toInt(), o.ok ? 0 : 1);
    }

    // Each write that the database rejects shows its own failure text.
    void databaseErrorsGiveFailureTexts() {
        TestApp app;
        addRoomRow(app.db(), QStringLiteral("101"));
        addCardRow(app.db(), QStringLiteral("001"), QStringLiteral("101"));
        // Room 102 has no cards, so deleteRoom passes its card check and reaches the delete. It is
        // also a valid target for moving card 001.
        addRoomRow(app.db(), QStringLiteral("102"));
        // Every insert, update and delete on both tables is refused, so each function gets past
        // validation and the question and then fails on its write.
        for (const char *t : {"K_Room", "SPXX"})
            for (const char *op : {"insert", "update", "delete"})
                app.refuseWrites(QLatin1String(t), QLatin1String(op), QStringLiteral("locked"));
        Asked ask;
        QCOMPARE(premises::addRoom(app.db(), {QStringLiteral("103"), QStringLiteral("x"), {}}, ask.confirm()).message,
                 QStringLiteral("增加房间失败!"));
        QCOMPARE(
            premises::modifyRoom(app.db(), {QStringLiteral("101"), QStringLiteral("x"), {}}, ask.confirm()).message,
            QStringLiteral("修改房间信息失败!"));
        QCOMPARE(premises::deleteRoom(app.db(), false, QStringLiteral("102"), ask.confirm()).message,
                 QStringLiteral("房间删除失败!"));
        QCOMPARE(premises::addHandCard(app.db(), {QStringLiteral("002"), {}, QStringLiteral("101"), {}}, ask.confirm())
                     .message,
                 QStringLiteral("增加手牌失败!"));
        QCOMPARE(
            premises::modifyHandCard(app.db(), {QStringLiteral("001"), {}, QStringLiteral("102"), {}}, ask.confirm())
                .message,
            QStringLiteral("修改手牌信息失败!"));
        const Outcome o = premises::deleteHandCard(app.db(), false, QStringLiteral("001"), ask.confirm());
        QCOMPARE(o.message, QStringLiteral("手牌删除失败!"));
        // A failed write reports not ok, the same as a refusal.
        QVERIFY(!o.ok);
        // The counts match the seeded state, so none of the rejected writes left a row.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from K_Room")).toInt(), 2);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from SPXX")).toInt(), 1);
    }

    void listsInTableOrder() {
        TestApp app;
        // Rooms are inserted B before A, so an alphabetical sort would reverse them.
        addRoomRow(app.db(), QStringLiteral("B"));
        addRoomRow(app.db(), QStringLiteral("A"));
        // roomNumbers follows table order rather than sorting.
        QCOMPARE(premises::roomNumbers(app.db()), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        const RowSet r = premises::loadRooms(app.db());
        // loadRooms exposes exactly the room number, name and note columns, in that order.
        QCOMPARE(r.columns, (QStringList{QStringLiteral("R_No"), QStringLiteral("R_Name"), QStringLiteral("BZ")}));
    }
};

// Generates main with a QCoreApplication, so the tests run without a display. The moc include
// follows because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestPremises)
#include "tst_premises.moc"
