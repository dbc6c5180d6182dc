#pragma once

#include "sms/smsgateway.h"

#include <QSet>
#include <QStringList>
#include <QVector>

// A gateway for the send windows: it records every batch, reports the balance it is given, and
// lists as sent every number of a batch except those it is told to refuse. A number that occurs
// several times in one batch is listed once when onceEach is set.
class RecordingSmsGateway : public SmsGateway {
public:
    struct Batch {
        int handle = 0;
        int kind = 0;
        QString sendTime;
        QString reserved;
        QString mobiles;
        QString text;
        qsizetype bufferSize = 0; // the size of buffer 1 as given
    };

    int balance = 1000;                         // in tenths, as SkQueryAccu gives it
    int balanceResult = 0;                      // 0: the balance query succeeded
    int sendResult = 0;                         // 0: the batch was accepted
    QSet<QString> refused;                      // never listed as sent
    bool onceEach = false;                      // a repeated number is listed once
    QString separator = QStringLiteral("\r\n"); // between the listed numbers
    QVector<Batch> batches;
    int balanceQueries = 0;

    int SkOpen(const QString &, int) override { return 7; }
    int SkSetTimeout(int, int) override { return 0; }
    int SkLogin(int, const QString &, const QString &) override { return 0; }
    int SkQueryAccu(int, int *out) override {
        ++balanceQueries;
        if (balanceResult == 0)
            *out = balance;
        return balanceResult;
    }
    int SkMultiSend(int handle, int kind, const QString &sendTime, const QString &reserved, const QString &mobiles,
                    const QString &text, QByteArray &buffer1, QByteArray &buffer2) override {
        batches.push_back({handle, kind, sendTime, reserved, mobiles, text, buffer1.size()});
        Q_UNUSED(buffer2);
        if (sendResult != 0)
            return sendResult;
        QStringList listed;
        for (const QString &m : mobiles.split(QStringLiteral("\r\n"))) {
            if (refused.contains(m) || (onceEach && listed.contains(m)))
                continue;
            listed << m;
        }
        const QByteArray out = listed.join(separator).toLatin1();
        buffer1.fill('\0');
        if (buffer1.size() < out.size())
            buffer1.resize(out.size());
        buffer1.replace(0, out.size(), out);
        return 0;
    }
    int SkKeepAlive(int) override { return 0; }
    int SkLogout(int) override { return 0; }
    int SkClose(int) override { return 0; }
};
