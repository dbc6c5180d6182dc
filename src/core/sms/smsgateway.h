#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

class QObject;

// The eight operations of the SMS gateway client. Results are those the callers rely on:
// SkOpen gives a handle (0 = failed), the others 0 for success.
class SmsGateway {
public:
    virtual ~SmsGateway() = default;
    virtual int SkOpen(const QString &address, int port) = 0;
    virtual int SkSetTimeout(int handle, int milliseconds) = 0;
    virtual int SkLogin(int handle, const QString &user, const QString &password) = 0;
    virtual int SkQueryAccu(int handle, int *balance) = 0;
    // mobiles joined by "\r\n"; on 0, buffer1 holds the numbers that were sent.
    virtual int SkMultiSend(int handle, int kind, const QString &sendTime, const QString &reserved,
                            const QString &mobiles, const QString &text, QByteArray &buffer1, QByteArray &buffer2) = 0;
    virtual int SkKeepAlive(int handle) = 0;
    // SkKeepAlive without holding up the caller's thread: done gets the result later on context's
    // thread, and never once context is gone. This one simply calls SkKeepAlive.
    virtual void keepAliveAsync(int handle, QObject *context, std::function<void(int)> done) {
        (void)context;
        done(SkKeepAlive(handle));
    }
    virtual int SkLogout(int handle) = 0;
    virtual int SkClose(int handle) = 0;
};

// SMS account and connection state of the running program.
struct SmsState {
    QString address;
    QString port; // held as text, converted when used
    QString user;
    QString password; // plain form, only in memory
    int handle = 0;
    bool loggedIn = false;
    QDateTime lastKeepAlive;
};
