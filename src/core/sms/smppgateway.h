#pragma once

#include "sms/smsgateway.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

class QThread;
class SmppWorker;

// How the SMPP client reaches its gateway besides address and port.
struct SmppOptions {
    bool tls = false;      // TLS on the gateway connection
    QString balanceUrl;    // HTTP(S) address whose body is the balance as a whole number; empty: none
    QString sourceAddress; // sender the gateway shows; empty lets the gateway choose
    QTimeZone zone = QTimeZone::systemTimeZone(); // of the "yyyy-mm-dd hh:nn:ss" send times
};

// The SMS gateway client over SMPP 3.4 (bind_transceiver, submit_sm, enquire_link, unbind), PDUs
// encoded and decoded by libsmpp34. Every handle's socket lives on one network thread of the
// gateway; the operations may be called from any thread and run there one at a time, each wait
// bounded by the handle's time-out (SkSetTimeout, 5 s until set). A handle whose connection went
// down connects and binds again with the account it last logged in with.
class SmppGateway : public SmsGateway {
public:
    static constexpr int kMaxSystemId = 15; // bytes of system_id
    static constexpr int kMaxPassword = 8;  // bytes of password
    static constexpr int kDefaultTimeoutMs = 5000;
    static constexpr int kSingleUnits = 70;     // UCS-2 units in one message
    static constexpr int kPartUnits = 67;       // UCS-2 units in one part of a longer one
    static constexpr int kMaxNumberLength = 20; // destination_addr

    // Results besides 0.
    enum Failure { Failed = 1, UnknownHandle = 2, NotConnected = 3, Refused = 4, TooLong = 5, NoBalanceAddress = 6 };

    explicit SmppGateway(SmppOptions options = {});
    ~SmppGateway() override;
    SmppGateway(const SmppGateway &) = delete;
    SmppGateway &operator=(const SmppGateway &) = delete;

    // Takes effect for connections made after the call.
    void setOptions(const SmppOptions &options);
    SmppOptions options() const;

    int SkOpen(const QString &address, int port) override;
    int SkSetTimeout(int handle, int milliseconds) override;
    int SkLogin(int handle, const QString &user, const QString &password) override;
    // The balance comes from the options' balance address (HTTP GET, body a whole number).
    int SkQueryAccu(int handle, int *balance) override;
    // One submit_sm per distinct number (UCS-2, split into concatenated parts when longer than
    // one message). buffer1: the numbers the gateway accepted, joined by "\r\n"; buffer2: the
    // others. Returns 0 when the batch ran, also when the connection dropped after some number was
    // accepted (the numbers after it are not in buffer1); non-zero when nothing could be sent.
    int SkMultiSend(int handle, int kind, const QString &sendTime, const QString &reserved, const QString &mobiles,
                    const QString &text, QByteArray &buffer1, QByteArray &buffer2) override;
    int SkKeepAlive(int handle) override;
    void keepAliveAsync(int handle, QObject *context, std::function<void(int)> done) override;
    int SkLogout(int handle) override;
    int SkClose(int handle) override;

    // Why the last operation failed, for the operator and the error log; never holds a password.
    QString lastError() const;

    // "yyyy-mm-dd hh:nn:ss" in zone as SMPP absolute time "YYMMDDhhmmsstnnp"; empty when unreadable.
    static QByteArray smppTime(const QString &sendTime, const QTimeZone &zone);
    // The short_message payloads of text: one UCS-2 message, or parts each led by the 8-bit
    // concatenation header with reference. Empty when the text needs more than 255 parts.
    static QByteArrayList ucs2Parts(const QString &text, quint8 reference);

private:
    QThread *m_thread;
    SmppWorker *m_worker;
};
