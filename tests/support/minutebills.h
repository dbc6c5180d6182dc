#pragma once

#include "app/database.h"
#include "app/money.h"

#include <QDateTime>
#include <QString>

// Settled bills B00000, B00001, ... opened a minute apart from 08:00 on 2026-11-30 (the day before
// TestApp's today), bill i charged charged(i) fen: long report results over a day and a half.
// With lines, bill i is at a 90% rate and has one line of cost 100i+1 fen at an 85% rebate.
inline void seedMinuteBills(Database &db, int count, qint64 (*charged)(int), bool withLines) {
    Transaction tx(db);
    for (int i = 0; i < count; ++i) {
        const QString sn = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
        const QString time = QDateTime(QDate(2026, 11, 30), QTime(8, 0))
                                 .addSecs(60LL * i)
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,JZDH,UserID,ConsumeTime,CardID,SJXFCJE,"
                               "RealFeeTotal,JZBZ,IsCanceled,XFZL) values(:sn,:sn,'01',:t,'',:je,:je,1,0,:rate)"),
                {{QStringLiteral(":sn"), sn},
                 {QStringLiteral(":t"), time},
                 {QStringLiteral(":je"), QVariant::fromValue(Money::fromFen(charged(i)))},
                 {QStringLiteral(":rate"), withLines ? 90 : 0}});
        if (withLines)
            db.exec(QStringLiteral("insert into ConsumeDetail(KHConsumeSN,ConItemName,Num,Price,Cost,Rebate,RealPay,"
                                   "ItemFlag) values(:sn,'足疗',1,:c,:c,85,:c,0)"),
                    {{QStringLiteral(":sn"), sn},
                     {QStringLiteral(":c"), QVariant::fromValue(Money::fromFen(100LL * i + 1))}});
    }
    tx.commit();
}
