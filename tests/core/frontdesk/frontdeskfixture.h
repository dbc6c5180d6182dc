// A small centre for the front-desk suites: two rooms, hand cards, a service and a goods category,
// items with and without stock keeping and commission, two attendants.
#pragma once

#include "testsupport.h"

#include "app/database.h"
#include "app/money.h"

namespace fixture {

inline void exec(Database &db, const char *sql, const Params &p = {}) {
    db.exec(QString::fromUtf8(sql), p);
}

inline void addCard(Database &db, const QString &no, const QString &room, int state = 0, const QString &bill = {}) {
    db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No,SP_State,KHConsumeSN) values(:n,'男宾',:r,:s,:b)"),
            {{QStringLiteral(":n"), no},
             {QStringLiteral(":r"), room},
             {QStringLiteral(":s"), state},
             {QStringLiteral(":b"), bill}});
}

// Items: 1 足疗 (service, 68.00, 10 % commission), 2 搓背 (service, 30.00, 5.00 a unit), 3 可乐
// (goods, 5.50, stock 4), 4 茶水 (goods, 0.00, untracked), 5 赠品按摩 (service, 0.00, 10 %).
inline void centre(TestApp &app) {
    Database &db = app.db();
    exec(db, "insert into K_Room(R_No,R_Name) values('101','贵宾厅'),('102','大厅')");
    addCard(db, QStringLiteral("A01"), QStringLiteral("101"));
    addCard(db, QStringLiteral("A02"), QStringLiteral("101"));
    addCard(db, QStringLiteral("B01"), QStringLiteral("102"));
    exec(db, "insert into ItemFL(FLH,FLM,FLLB) values('01','服务',1),('02','商品',0)");
    exec(db, "insert into ConsumeItemInfo(ConsumeItemID,ItemFL,Description,TM,Unit,UnitPrice,ItemKCBZ,tcfs,tcjeb) "
             "values(1,'01','足疗','ZL','次',6800,0,1,1000),(2,'01','搓背','CB','次',3000,0,2,500),"
             "(3,'02','可乐','KL','瓶',550,1,0,0),(4,'02','茶水','CS','壶',0,0,0,0),"
             "(5,'01','赠品按摩','AM','次',0,0,1,1000)");
    app.db().resetKeys(QStringLiteral("ConsumeItemInfo"));
    exec(db, "insert into ItemDepot(itemid,itemMC,itemTM,itemSL,itemLJSL) values(3,'可乐','KL',4,4)");
    exec(db, "insert into fwyxx(fwbh,fwy,gzcs) values('07','小红',0),('08','小兰',2)");
    app.ctx->settings.stockKeeping = true;
}

inline qint64 intOf(Database &db, const char *sql, const Params &p = {}) {
    return db.scalar(QString::fromUtf8(sql), p).toLongLong();
}

inline int cardState(Database &db, const QString &no) {
    return static_cast<int>(
        db.scalar(QStringLiteral("select SP_State from SPXX where SP_No=:n"), {{QStringLiteral(":n"), no}})
            .toLongLong());
}

} // namespace fixture
