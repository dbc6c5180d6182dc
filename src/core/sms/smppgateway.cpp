/*
 * Runs an SMPP client for sending text messages, with every socket and HTTP operation on one
 * dedicated network thread. SmppGateway's public calls go through runOn, which hands each
 * operation to SmppWorker on that thread and blocks until it returns; guarded lets only one
 * operation run at a time. The worker keeps numbered Link handles, each with its own socket, byte
 * inbox, bind state and stored credentials. A request packs a PDU with libsmpp34, writes it and
 * reads frames until the matching response arrives, answering the gateway's own requests along the
 * way. Between operations, readyRead answers those requests too.
 */
#include "sms/smppgateway.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

// libsmpp34 last: its headers define short macros (Reserved, U32, ...).
// The structs must come before the declarations that use them.
extern "C" {
// clang-format off
#include <smpp34.h>
#include <smpp34_structs.h>
#include <smpp34_params.h>
// clang-format on
}

namespace {
// Upper bound for a frame's declared length. takeFrame treats anything larger as a broken stream
// rather than waiting for that many bytes.
constexpr quint32 kMaxFrame = 65536;

// Milliseconds left before the deadline, clamped at 0 so an expired deadline never yields a
// negative wait.
int remaining(const QDeadlineTimer &deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

// Copies at most N - 1 bytes and always NUL-terminates. For a 16-byte field and a 20-byte text, 15
// bytes are copied and field[15] is 0.
template <std::size_t N> void copyText(uint8_t (&field)[N], const QByteArray &text) {
    const auto n = std::min<std::size_t>(static_cast<std::size_t>(text.size()), N - 1);
    std::memcpy(field, text.constData(), n);
    field[n] = 0;
}

// Encodes each UTF-16 code unit big-endian, high byte first, so a character outside the BMP
// becomes two units (four bytes).
QByteArray ucs2(QStringView text) {
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out.append(static_cast<char>(c.unicode() >> 8));
        out.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return out;
}

// Every PDU this client reads; all begin with the same four header fields.
union AnyPdu {
    // Each member starts with the same header, so header.command_id, status and sequence_number
    // can be read whichever member was unpacked.
    generic_nack_t header;
    bind_transceiver_resp_t bindResp;
    submit_sm_resp_t submitResp;
    deliver_sm_t deliver;
    enquire_link_t enquire;
    enquire_link_resp_t enquireResp;
    unbind_t unbind;
    unbind_resp_t unbindResp;
};

// The fields of an incoming PDU that the client acts on. messageId is filled only for a
// successfully unpacked submit_sm_resp.
struct Received {
    quint32 id = 0;
    quint32 status = 0;
    quint32 seq = 0;
    QByteArray messageId; // of submit_sm_resp
};

// Frames come from takeFrame and are at least 16 bytes, so reading the command id at offset 4
// stays inside the frame. Ids outside the listed set are dropped without unpacking.
std::optional<Received> decode(const QByteArray &frame) {
    const quint32 id = qFromBigEndian<quint32>(frame.constData() + 4);
    switch (id) {
    case GENERIC_NACK:
    case BIND_TRANSCEIVER_RESP:
    case SUBMIT_SM_RESP:
    case DELIVER_SM:
    case ENQUIRE_LINK:
    case ENQUIRE_LINK_RESP:
    case UNBIND:
    case UNBIND_RESP:
        break;
    default:
        return std::nullopt; // nothing this client asked for or must answer
    }
    AnyPdu pdu;
    // Zeroed so that header fields libsmpp34 did not reach read as 0 on a failed unpack.
    std::memset(&pdu, 0, sizeof pdu);
    const auto *bytes = reinterpret_cast<const uint8_t *>(frame.constData());
    if (smpp34_unpack(id, &pdu, bytes, static_cast<int>(frame.size())) != 0) {
        // libsmpp34 skips the body of an error response yet counts it against the length; the
        // header it did read still tells which request was refused and why.
        if ((id & GENERIC_NACK) == 0 || pdu.header.command_id != id || pdu.header.command_status == ESME_ROK)
            return std::nullopt;
        // Only a response id with a matching header and a non-OK status survives a failed unpack.
        // A failed request PDU, or a failed OK response, is discarded.
        return Received{id, pdu.header.command_status, pdu.header.sequence_number, {}};
    }
    Received r{pdu.header.command_id, pdu.header.command_status, pdu.header.sequence_number, {}};
    // An accepted submit must carry a message id; submit() treats an empty one as refused.
    if (id == SUBMIT_SM_RESP)
        r.messageId = QByteArray(reinterpret_cast<const char *>(pdu.submitResp.message_id));
    // libsmpp34 allocates TLV lists when unpacking these two PDU types; they are freed here
    // because only the header fields are kept.
    if (id == BIND_TRANSCEIVER_RESP)
        destroy_tlv(pdu.bindResp.tlv);
    if (id == DELIVER_SM)
        destroy_tlv(pdu.deliver.tlv);
    return r;
}

// Returns an empty array when packing fails, including when the PDU does not fit the 1024-byte
// buffer. request() reports an empty result as an encoding failure.
QByteArray pack(quint32 type, void *pdu) {
    uint8_t buffer[1024];
    int length = 0;
    if (smpp34_pack(type, buffer, static_cast<int>(sizeof buffer), &length, pdu) != 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(buffer), length);
}

// One gateway connection behind a handle.
struct Link {
    // One gateway connection. Its address is fixed at open, while socket, inbox and bound change
    // as the connection is dropped and re-established.
    QString host;
    int port = 0;
    bool tls = false;
    int timeoutMs = SmppGateway::kDefaultTimeoutMs;
    QSslSocket *socket = nullptr;
    // Bytes read but not yet split into frames. It is cleared together with the socket so
    // leftovers never mix with a new connection.
    QByteArray inbox;
    bool bound = false;
    bool relogin = false; // user and password were accepted and bind again after a lost connection
    QString user, password;
    quint32 seq = 0;
    // Sequence numbers run from 1 to 0x7FFFFFFF and then wrap to 1, so 0 is never sent.
    quint32 nextSeq() {
        seq = seq >= 0x7FFFFFFF ? 1 : seq + 1;
        return seq;
    }
    bool connected() const { return socket && socket->state() == QAbstractSocket::ConnectedState; }
};

// Lost means no response came and the connection was dropped. Refused means the gateway answered
// with an error or without a message id.
enum class Submit { Accepted, Refused, Lost };
} // namespace

// Owns the handles; lives on the gateway's network thread and does all socket work there.
class SmppWorker : public QObject {
    Q_OBJECT
public:
    // Read and written only on the worker thread; setOptions and options() reach it through runOn.
    SmppOptions options;
    // Incremented from the caller's thread in keepAliveAsync, so it is atomic.
    std::atomic<quint64> tickets{0};

    // Runs op unless another operation is under way on this thread (a balance query waits in
    // an event loop, where queued calls could start): then it fails at once.
    template <typename F> int guarded(F &&op) {
        // m_busy is set while an operation runs. A queued call started inside queryBalance's event
        // loop, or a readyRead handler, finds it set and stops.
        if (m_busy) {
            setError(QStringLiteral("短信网关正忙，请稍后再试"));
            return SmppGateway::Failed;
        }
        m_busy = true;
        const int result = op();
        m_busy = false;
        // What the gateway sent behind the last response is answered now, not at the next call.
        for (auto &entry : m_links)
            answerWhileIdle(*entry.second);
        return result;
    }

    QString lastError() const {
        QMutexLocker lock(&m_errorMutex);
        return m_error;
    }

    // Returns 0 when the address is invalid or the connection fails. Handles start at 1 and are
    // never reused within one worker.
    int open(const QString &address, int port) {
        auto link = std::make_unique<Link>();
        link->host = address.trimmed();
        link->port = port;
        link->tls = options.tls;
        if (!connectLink(*link))
            return 0;
        const int handle = ++m_nextHandle;
        m_links[handle] = std::move(link);
        return handle;
    }

    int setTimeout(int handle, int milliseconds) {
        Link *l = find(handle);
        if (!l)
            return SmppGateway::UnknownHandle;
        // A non-positive value restores the default instead of being rejected.
        l->timeoutMs = milliseconds > 0 ? milliseconds : SmppGateway::kDefaultTimeoutMs;
        return 0;
    }

    int login(int handle, const QString &user, const QString &password) {
        Link *l = find(handle);
        if (!l)
            return SmppGateway::UnknownHandle;
        // Lengths are checked in UTF-8 bytes because that is what copyText writes into the fixed
        // PDU fields.
        if (user.toUtf8().size() > SmppGateway::kMaxSystemId) {
            setError(QStringLiteral("短信账号不能超过%1个字符").arg(SmppGateway::kMaxSystemId));
            return SmppGateway::TooLong;
        }
        if (password.toUtf8().size() > SmppGateway::kMaxPassword) {
            setError(QStringLiteral("短信密码不能超过%1个字符").arg(SmppGateway::kMaxPassword));
            return SmppGateway::TooLong;
        }
        // A bound connection is left politely, and every login binds on a connection of its own.
        if (l->bound && l->connected())
            unbind(*l);
        if (!l->connected()) {
            l->tls = options.tls;
            if (!connectLink(*l))
                return SmppGateway::NotConnected;
        }
        // Credentials are stored only after a successful bind, so ensureSession never rebinds with
        // ones the gateway refused.
        const int result = bind(*l, user, password);
        if (result == 0) {
            l->user = user;
            l->password = password;
            l->relogin = true;
        }
        return result;
    }

    int keepAlive(int handle) {
        Link *l = find(handle);
        if (!l)
            return SmppGateway::UnknownHandle;
        // Records whether a new session has to be made. If enquiring fails on a brand-new session,
        // there is no point retrying.
        const bool fresh = !(l->connected() && l->bound);
        if (!ensureSession(*l))
            return SmppGateway::NotConnected;
        // A failed enquire with no response has already dropped the socket inside request(), so
        // the ensureSession below makes a new connection.
        if (enquire(*l))
            return 0;
        if (fresh)
            return SmppGateway::Failed;
        // The connection had gone without a word: once more on a new one.
        if (!ensureSession(*l))
            return SmppGateway::NotConnected;
        return enquire(*l) ? 0 : SmppGateway::Failed;
    }

    int multiSend(int handle, const QString &sendTime, const QString &mobiles, const QString &text, QByteArray &buffer1,
                  QByteArray &buffer2) {
        // Both lists are cleared first, so callers see empty lists on every early failure.
        buffer1.clear();
        buffer2.clear();
        Link *l = find(handle);
        if (!l)
            return SmppGateway::UnknownHandle;
        QByteArray schedule;
        if (!sendTime.trimmed().isEmpty()) {
            schedule = SmppGateway::smppTime(sendTime, options.zone);
            if (schedule.isEmpty()) {
                setError(QStringLiteral("定时发送时间无效: %1").arg(sendTime));
                return SmppGateway::Failed;
            }
        }
        // Measures the text with reference 0 to reject it before any number is tried. An empty
        // result means it would need more than 255 parts.
        if (SmppGateway::ucs2Parts(text, 0).isEmpty()) {
            setError(QStringLiteral("短信内容太长"));
            return SmppGateway::Failed;
        }
        // Each distinct number once, in the order given.
        QStringList numbers;
        QSet<QString> seen;
        // Numbers are separated by newlines. For "a\n b\na\n" the list becomes a, b: whitespace is
        // trimmed, and blanks and repeats are skipped.
        for (const QString &raw : mobiles.split(QLatin1Char('\n'))) {
            const QString n = raw.trimmed();
            if (!n.isEmpty() && !seen.contains(n)) {
                seen.insert(n);
                numbers << n;
            }
        }
        if (!ensureSession(*l))
            return SmppGateway::NotConnected;
        QStringList sent, unsent;
        bool lost = false;
        for (const QString &number : numbers) {
            // Once the connection is lost, every remaining number goes to the unsent list without
            // another attempt. A number too long for the field is also skipped.
            if (lost || number.toUtf8().size() > SmppGateway::kMaxNumberLength) {
                unsent << number;
                continue;
            }
            // Each number gets a new concatenation reference, a quint8 that wraps after 255. The
            // parts of one message share it, so the handset can join them.
            const QByteArrayList parts = SmppGateway::ucs2Parts(text, ++m_reference);
            Submit outcome = Submit::Accepted;
            for (const QByteArray &payload : parts) {
                outcome = submit(*l, number, payload, parts.size() > 1, schedule);
                if (outcome != Submit::Accepted)
                    break;
            }
            // If one part is refused, the whole number counts as unsent, even when earlier parts
            // were accepted.
            lost = outcome == Submit::Lost;
            (outcome == Submit::Accepted ? sent : unsent) << number;
        }
        buffer1 = sent.join(QStringLiteral("\r\n")).toUtf8();
        buffer2 = unsent.join(QStringLiteral("\r\n")).toUtf8();
        // Refusals alone still return 0; the caller reads them from buffer2. NotConnected is
        // returned only when the link was lost and nothing was sent.
        return lost && sent.isEmpty() ? SmppGateway::NotConnected : 0;
    }

    int logout(int handle) {
        Link *l = find(handle);
        if (!l)
            return SmppGateway::UnknownHandle;
        const bool wasBound = l->bound && l->connected();
        if (wasBound)
            unbind(*l);
        // Clearing relogin and the credentials stops later calls from quietly binding again.
        l->relogin = false;
        l->user.clear();
        l->password.clear();
        dropSocket(*l);
        // Returns NotConnected when there was no live bound session, even though the handle is
        // still reset.
        return wasBound ? 0 : SmppGateway::NotConnected;
    }

    int close(int handle) {
        Link *l = find(handle);
        if (!l)
            return SmppGateway::UnknownHandle;
        // The socket is released before the Link is erased. Its signal lambdas point at the Link,
        // and dropSocket disconnects them first.
        dropSocket(*l);
        m_links.erase(handle);
        return 0;
    }

    int queryBalance(int handle, int *balance) {
        Link *l = find(handle);
        if (!l)
            return SmppGateway::UnknownHandle;
        const QUrl url(options.balanceUrl.trimmed());
        if (!balance || options.balanceUrl.trimmed().isEmpty() || !url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))) {
            setError(QStringLiteral("没有设置短信余额查询地址"));
            return SmppGateway::NoBalanceAddress;
        }
        // Created on first use as a child of the worker, so it lives on the network thread.
        if (!m_http)
            m_http = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        request.setTransferTimeout(l->timeoutMs);
        QNetworkReply *reply = m_http->get(request);
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The single-shot timer caps the whole wait; setTransferTimeout only covers pauses in the
        // transfer.
        limit.start(l->timeoutMs);
        if (!reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!reply->isFinished())
            reply->abort();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The body must be a bare integer with HTTP 200. For example "1500\n" trims to 1500; "1500
        // yuan" fails.
        const QByteArray body = reply->readAll().trimmed();
        const bool failed = reply->error() != QNetworkReply::NoError;
        const QString why = reply->errorString();
        reply->deleteLater();
        bool ok = false;
        const int value = body.toInt(&ok);
        if (failed || status != 200 || !ok) {
            setError(failed ? QStringLiteral("查询短信余额失败: %1").arg(why)
                            : QStringLiteral("短信余额查询地址的应答不是整数 (HTTP %1)").arg(status));
            return SmppGateway::Failed;
        }
        *balance = value;
        return 0;
    }

    // Before the thread ends: every handle closed, the sockets deleted on this thread.
    void shutdown() {
        for (auto &[handle, link] : m_links) {
            if (link->socket) {
                // Sockets are deleted directly instead of through deleteLater, because the
                // thread's event loop stops right after this.
                link->socket->disconnect(this);
                link->socket->abort();
                delete link->socket;
                link->socket = nullptr;
            }
        }
        m_links.clear();
        delete m_http;
        m_http = nullptr;
    }

signals:
    void keepAliveDone(quint64 ticket, int result);

private:
    // Every operation reports an unknown handle through the shared error text before returning.
    Link *find(int handle) {
        const auto it = m_links.find(handle);
        if (it == m_links.end()) {
            setError(QStringLiteral("短信网关连接不存在"));
            return nullptr;
        }
        return it->second.get();
    }

    // m_error is written on the worker thread and read by lastError from any thread, hence the
    // mutex.
    void setError(const QString &text) {
        QMutexLocker lock(&m_errorMutex);
        m_error = text;
    }

    // Marks the link unbound and discards buffered bytes even when there is no socket. deleteLater
    // is used because this can run inside the socket's own signal handler.
    void dropSocket(Link &l) {
        l.bound = false;
        l.inbox.clear();
        if (!l.socket)
            return;
        // Signals are disconnected first, so abort() does not call the disconnected lambda or
        // answerWhileIdle for this link.
        l.socket->disconnect(this);
        l.socket->abort();
        l.socket->deleteLater();
        l.socket = nullptr;
    }

    bool connectLink(Link &l) {
        // Any previous socket is discarded first, so a Link never holds two sockets.
        dropSocket(l);
        if (l.host.isEmpty() || l.port <= 0 || l.port > 65535) {
            setError(QStringLiteral("短信网关地址或端口无效"));
            return false;
        }
        // The connection and the TLS handshake share one timeout budget.
        const QDeadlineTimer deadline(l.timeoutMs);
        l.socket = new QSslSocket(this);
        // The Link is held by a unique_ptr, so its address stays the same when open moves it into
        // m_links. The lambdas can keep this pointer.
        Link *link = &l;
        connect(l.socket, &QSslSocket::readyRead, this, [this, link] { answerWhileIdle(*link); });
        // A drop noticed by the socket clears bound, so the next ensureSession reconnects instead
        // of using a dead session.
        connect(l.socket, &QSslSocket::disconnected, this, [link] { link->bound = false; });
        if (l.tls)
            l.socket->connectToHostEncrypted(l.host, static_cast<quint16>(l.port));
        else
            l.socket->connectToHost(l.host, static_cast<quint16>(l.port));
        const bool ok = l.socket->waitForConnected(remaining(deadline)) &&
                        (!l.tls || l.socket->waitForEncrypted(remaining(deadline)));
        if (!ok) {
            setError(
                QStringLiteral("连接短信网关 %1:%2 失败: %3").arg(l.host).arg(l.port).arg(l.socket->errorString()));
            dropSocket(l);
        }
        return ok;
    }

    // A lost session is restored only for a link that logged in successfully and has not logged
    // out. Reconnecting takes the TLS setting from the current options.
    bool ensureSession(Link &l) {
        if (l.connected() && l.bound)
            return true;
        if (!l.relogin) {
            setError(QStringLiteral("尚未登录短信网关"));
            return false;
        }
        l.tls = options.tls;
        return connectLink(l) && bind(l, l.user, l.password) == 0;
    }

    // Binds as a transceiver, so the one connection both submits messages and receives deliver_sm.
    int bind(Link &l, const QString &user, const QString &password) {
        bind_transceiver_t b;
        std::memset(&b, 0, sizeof b);
        b.command_id = BIND_TRANSCEIVER;
        b.sequence_number = l.nextSeq();
        copyText(b.system_id, user.toUtf8());
        copyText(b.password, password.toUtf8());
        b.interface_version = SMPP_VERSION;
        const auto resp = request(l, BIND_TRANSCEIVER, &b, b.sequence_number, BIND_TRANSCEIVER_RESP);
        if (!resp)
            return SmppGateway::NotConnected;
        // A generic_nack with the same sequence number also arrives here, and is reported as a
        // refusal with its status.
        if (resp->id != BIND_TRANSCEIVER_RESP || resp->status != ESME_ROK) {
            setError(QStringLiteral("短信网关拒绝登录 (状态 0x%1)").arg(resp->status, 8, 16, QLatin1Char('0')));
            return SmppGateway::Refused;
        }
        l.bound = true;
        return 0;
    }

    bool enquire(Link &l) {
        enquire_link_t e;
        std::memset(&e, 0, sizeof e);
        e.command_id = ENQUIRE_LINK;
        e.sequence_number = l.nextSeq();
        const auto resp = request(l, ENQUIRE_LINK, &e, e.sequence_number, ENQUIRE_LINK_RESP);
        return resp && resp->id == ENQUIRE_LINK_RESP && resp->status == ESME_ROK;
    }

    void unbind(Link &l) {
        unbind_t u;
        std::memset(&u, 0, sizeof u);
        u.command_id = UNBIND;
        u.sequence_number = l.nextSeq();
        request(l, UNBIND, &u, u.sequence_number, UNBIND_RESP);
        // The socket is dropped whether unbind_resp arrives or not; request() has already dropped
        // it on timeout.
        dropSocket(l); // the gateway closes its side after unbind_resp
    }

    Submit submit(Link &l, const QString &number, const QByteArray &payload, bool concatenated,
                  const QByteArray &schedule) {
        submit_sm_t s;
        std::memset(&s, 0, sizeof s);
        s.command_id = SUBMIT_SM;
        s.sequence_number = l.nextSeq();
        copyText(s.source_addr, options.sourceAddress.toUtf8());
        s.dest_addr_ton = TON_Unknown;
        s.dest_addr_npi = NPI_ISDN_E163_E164;
        copyText(s.destination_addr, number.toUtf8());
        // 0x40 sets the UDH indicator, telling the gateway that the payload begins with the
        // concatenation header ucs2Parts put there. Single-part messages carry no header.
        s.esm_class = concatenated ? 0x40 : 0x00;
        // An empty schedule leaves the field empty, which means immediate delivery.
        copyText(s.schedule_delivery_time, schedule);
        // 0x08 is the SMPP data coding for UCS2, matching the big-endian UTF-16 payload.
        s.data_coding = 0x08;
        // Parts from ucs2Parts fit the one-byte sm_length and the short_message field.
        s.sm_length = static_cast<uint8_t>(payload.size());
        std::memcpy(s.short_message, payload.constData(), static_cast<std::size_t>(payload.size()));
        const auto resp = request(l, SUBMIT_SM, &s, s.sequence_number, SUBMIT_SM_RESP);
        if (!resp)
            return Submit::Lost;
        return resp->id == SUBMIT_SM_RESP && resp->status == ESME_ROK && !resp->messageId.isEmpty() ? Submit::Accepted
                                                                                                    : Submit::Refused;
    }

    // Sends one request and waits for its response, answering what the gateway asks meanwhile.
    // Without a response in time the connection is closed: a late answer must not be taken for
    // the next request's.
    std::optional<Received> request(Link &l, quint32 type, void *pdu, quint32 seq, quint32 responseId) {
        // A failed pack returns before anything is written, so the connection is left as it was.
        const QByteArray frame = pack(type, pdu);
        if (frame.isEmpty()) {
            setError(QStringLiteral("短信报文编码失败: %1").arg(QString::fromLocal8Bit(smpp34_strerror)));
            return std::nullopt;
        }
        const QDeadlineTimer deadline(l.timeoutMs);
        std::optional<Received> resp;
        if (write(l, frame, deadline))
            resp = await(l, responseId, seq, deadline);
        // Any failure, whether on write, timeout, broken frame or disconnect, drops the socket so
        // a late response cannot be matched to a later request.
        if (!resp)
            dropSocket(l);
        return resp;
    }

    bool write(Link &l, const QByteArray &frame, const QDeadlineTimer &deadline) {
        // A partial write into Qt's buffer counts as a failure, just like a link that is not
        // connected.
        if (!l.connected() || l.socket->write(frame) != frame.size()) {
            setError(QStringLiteral("短信网关连接已断开"));
            return false;
        }
        // Waits until the frame has actually left the socket, using the same deadline as the
        // response.
        while (l.socket->bytesToWrite() > 0) {
            if (!l.socket->waitForBytesWritten(remaining(deadline))) {
                setError(QStringLiteral("向短信网关发送失败: %1").arg(l.socket->errorString()));
                return false;
            }
        }
        return true;
    }

    enum class Frame { None, Ready, Broken };
    // The 4-byte length includes the 16-byte header. For example, 10 buffered bytes declaring 20
    // give None; a declared 8 or 70000 gives Broken, and the caller drops the link.
    Frame takeFrame(Link &l, QByteArray &frame) {
        if (l.inbox.size() < 4)
            return Frame::None;
        const quint32 length = qFromBigEndian<quint32>(l.inbox.constData());
        if (length < 16 || length > kMaxFrame)
            return Frame::Broken;
        if (static_cast<quint32>(l.inbox.size()) < length)
            return Frame::None;
        frame = l.inbox.left(length);
        l.inbox.remove(0, length);
        return Frame::Ready;
    }

    std::optional<Received> await(Link &l, quint32 responseId, quint32 seq, const QDeadlineTimer &deadline) {
        for (;;) {
            // While inbox holds nothing, the socket can be null after answer() dropped it; the
            // connected() check below then ends the wait.
            if (l.socket)
                l.inbox += l.socket->readAll();
            QByteArray frame;
            Frame f;
            while ((f = takeFrame(l, frame)) == Frame::Ready) {
                const auto r = decode(frame);
                if (!r)
                    continue;
                // Only the expected response or a generic_nack with the same sequence ends the
                // wait. Other frames, including stale responses, go to answer().
                if (r->seq == seq && (r->id == responseId || r->id == GENERIC_NACK))
                    return r;
                // answer() ignores unrelated responses and returns true; it returns false only
                // when writing fails or the gateway unbinds.
                if (!answer(l, *r, deadline))
                    return std::nullopt;
            }
            if (f == Frame::Broken) {
                setError(QStringLiteral("短信网关的报文无法识别"));
                return std::nullopt;
            }
            if (!l.connected()) {
                setError(QStringLiteral("短信网关断开了连接"));
                return std::nullopt;
            }
            // A failed wait with bytes available or a lost connection is not final. The next pass
            // reads those bytes, or reports the disconnect.
            if (!l.socket->waitForReadyRead(remaining(deadline))) {
                if (l.connected() && l.socket->bytesAvailable() == 0) {
                    setError(deadline.hasExpired()
                                 ? QStringLiteral("短信网关在%1毫秒内没有应答").arg(l.timeoutMs)
                                 : QStringLiteral("短信网关连接出错: %1").arg(l.socket->errorString()));
                    return std::nullopt;
                }
            }
        }
    }

    // The gateway's own requests: enquire_link and deliver_sm get their responses; unbind ends
    // the session. False when the link is gone.
    bool answer(Link &l, const Received &r, const QDeadlineTimer &deadline) {
        // Responses reuse the gateway's sequence number, so it can match them to its request.
        if (r.id == ENQUIRE_LINK) {
            enquire_link_resp_t resp;
            std::memset(&resp, 0, sizeof resp);
            resp.command_id = ENQUIRE_LINK_RESP;
            resp.sequence_number = r.seq;
            return write(l, pack(ENQUIRE_LINK_RESP, &resp), deadline);
        }
        if (r.id == DELIVER_SM) {
            deliver_sm_resp_t resp;
            std::memset(&resp, 0, sizeof resp);
            resp.command_id = DELIVER_SM_RESP;
            resp.sequence_number = r.seq;
            return write(l, pack(DELIVER_SM_RESP, &resp), deadline);
        }
        if (r.id == UNBIND) {
            unbind_resp_t resp;
            std::memset(&resp, 0, sizeof resp);
            resp.command_id = UNBIND_RESP;
            resp.sequence_number = r.seq;
            // The unbind response is best effort; the session ends whether it is written or not.
            write(l, pack(UNBIND_RESP, &resp), deadline);
            setError(QStringLiteral("短信网关结束了会话"));
            dropSocket(l);
            return false;
        }
        return true;
    }

    // Between operations: whatever the gateway sends is answered at once.
    void answerWhileIdle(Link &l) {
        // Runs from readyRead and after each guarded operation. It does nothing during an
        // operation, which reads the socket itself, or when nothing is pending.
        if (m_busy || !l.socket || (l.inbox.isEmpty() && l.socket->bytesAvailable() == 0))
            return;
        m_busy = true;
        l.inbox += l.socket->readAll();
        const QDeadlineTimer deadline(l.timeoutMs);
        QByteArray frame;
        Frame f;
        // Frames decode() drops are skipped. Processing stops at the first failed answer, after
        // which the link may already have been dropped.
        while ((f = takeFrame(l, frame)) == Frame::Ready) {
            if (const auto r = decode(frame); r && !answer(l, *r, deadline))
                break;
        }
        if (f == Frame::Broken)
            dropSocket(l);
        m_busy = false;
    }

    std::map<int, std::unique_ptr<Link>> m_links;
    int m_nextHandle = 0;
    // Concatenation reference shared by all links; it wraps from 255 to 0.
    quint8 m_reference = 0;
    bool m_busy = false;
    QNetworkAccessManager *m_http = nullptr;
    mutable QMutex m_errorMutex;
    QString m_error;
};

namespace {
// Runs op on the worker's thread and waits for its result.
template <typename F> int runOn(SmppWorker *worker, F &&op) {
    // A blocking queued call from the worker's own thread would deadlock, so on that thread the
    // call is made directly.
    if (QThread::currentThread() == worker->thread())
        return worker->guarded(op);
    // Stays Failed only if the invocation does not run the lambda.
    int result = SmppGateway::Failed;
    QMetaObject::invokeMethod(
        worker, [&] { result = worker->guarded(op); }, Qt::BlockingQueuedConnection);
    return result;
}
} // namespace

// The worker has no parent so it can be moved to the thread; the destructor deletes both
// explicitly.
SmppGateway::SmppGateway(SmppOptions options) : m_thread(new QThread), m_worker(new SmppWorker) {
    m_worker->options = std::move(options);
    m_thread->setObjectName(QStringLiteral("smpp"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

// Sockets are shut down on their own thread first, then the thread is stopped and joined before
// the worker is deleted.
SmppGateway::~SmppGateway() {
    SmppWorker *w = m_worker;
    runOn(w, [w] {
        w->shutdown();
        return 0;
    });
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

void SmppGateway::setOptions(const SmppOptions &options) {
    SmppWorker *w = m_worker;
    runOn(w, [w, &options] {
        w->options = options;
        return 0;
    });
}

SmppOptions SmppGateway::options() const {
    SmppOptions copy;
    SmppWorker *w = m_worker;
    runOn(w, [w, &copy] {
        copy = w->options;
        return 0;
    });
    return copy;
}

// When guarded refuses because the worker is busy, the lambda never runs and handle stays 0, the
// same value open returns on failure.
int SmppGateway::SkOpen(const QString &address, int port) {
    SmppWorker *w = m_worker;
    int handle = 0; // stays 0 when the gateway is busy
    runOn(w, [&] {
        handle = w->open(address, port);
        return 0;
    });
    return handle;
}

int SmppGateway::SkSetTimeout(int handle, int milliseconds) {
    SmppWorker *w = m_worker;
    return runOn(w, [&] { return w->setTimeout(handle, milliseconds); });
}

int SmppGateway::SkLogin(int handle, const QString &user, const QString &password) {
    SmppWorker *w = m_worker;
    return runOn(w, [&] { return w->login(handle, user, password); });
}

int SmppGateway::SkQueryAccu(int handle, int *balance) {
    SmppWorker *w = m_worker;
    return runOn(w, [&] { return w->queryBalance(handle, balance); });
}

int SmppGateway::SkMultiSend(int handle, int kind, const QString &sendTime, const QString &reserved,
                             const QString &mobiles, const QString &text, QByteArray &buffer1, QByteArray &buffer2) {
    // Both parameters are accepted but never read.
    Q_UNUSED(kind);     // one kind of batch
    Q_UNUSED(reserved); // nothing
    SmppWorker *w = m_worker;
    return runOn(w, [&] { return w->multiSend(handle, sendTime, mobiles, text, buffer1, buffer2); });
}

int SmppGateway::SkKeepAlive(int handle) {
    SmppWorker *w = m_worker;
    return runOn(w, [&] { return w->keepAlive(handle); });
}

// Returns at once; done runs later in context's thread with the keep-alive result.
void SmppGateway::keepAliveAsync(int handle, QObject *context, std::function<void(int)> done) {
    SmppWorker *w = m_worker;
    // Every call listens to the same keepAliveDone signal, so the ticket picks out this call's
    // result from the others'.
    const quint64 ticket = ++w->tickets;
    // Shared so the lambda can disconnect its own connection after the first matching result.
    // Destroying context also ends it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        w, &SmppWorker::keepAliveDone, context,
        [connection, ticket, done = std::move(done)](quint64 t, int result) {
            if (t != ticket)
                return;
            QObject::disconnect(*connection);
            done(result);
        },
        Qt::QueuedConnection);
    // Queued instead of blocking: the keep-alive runs in its turn on the network thread and can
    // still fail as busy.
    QMetaObject::invokeMethod(
        w, [w, handle, ticket] { emit w->keepAliveDone(ticket, w->guarded([&] { return w->keepAlive(handle); })); },
        Qt::QueuedConnection);
}

int SmppGateway::SkLogout(int handle) {
    SmppWorker *w = m_worker;
    return runOn(w, [&] { return w->logout(handle); });
}

int SmppGateway::SkClose(int handle) {
    SmppWorker *w = m_worker;
    return runOn(w, [&] { return w->close(handle); });
}

// Safe to call from any thread because lastError locks m_errorMutex, but it reflects whichever
// operation set the error last.
QString SmppGateway::lastError() const {
    return m_worker->lastError();
}

// Produces SMPP absolute time: yyMMddHHmmss, then tenths (always 0), the UTC offset in quarter
// hours and its sign. At 2024-05-01 09:30:00 in a zone at UTC+8, the offset is 28800 s, 28800 /
// 900 = 32, giving "240501093000032+".
QByteArray SmppGateway::smppTime(const QString &sendTime, const QTimeZone &zone) {
    const QDateTime read = QDateTime::fromString(sendTime.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!read.isValid() || !zone.isValid())
        return {};
    // The wall time read without a zone is placed in the configured zone, and the offset is taken
    // at that moment, so daylight saving is taken into account.
    const QDateTime at(read.date(), read.time(), zone);
    const int offset = zone.offsetFromUtc(at);
    const int quarters = std::abs(offset) / 900;
    return (at.toString(QStringLiteral("yyMMddHHmmss")) + QStringLiteral("0%1").arg(quarters, 2, 10, QLatin1Char('0')) +
            QLatin1Char(offset < 0 ? '-' : '+'))
        .toLatin1();
}

QByteArrayList SmppGateway::ucs2Parts(const QString &text, quint8 reference) {
    // Text up to kSingleUnits code units is sent as one plain UCS2 payload with no header. The
    // count is of UTF-16 units, not characters.
    if (text.size() <= kSingleUnits)
        return {ucs2(text)};
    QList<QStringView> pieces;
    const QStringView all(text);
    qsizetype at = 0;
    while (at < all.size()) {
        qsizetype n = std::min<qsizetype>(kPartUnits, all.size() - at);
        // A character outside the BMP stays whole in one part.
        if (at + n < all.size() && all[at + n - 1].isHighSurrogate())
            --n;
        pieces << all.mid(at, n);
        at += n;
    }
    // Part count and index each occupy one header byte, so more than 255 parts gives an empty
    // list, which multiSend reports as too long.
    if (pieces.size() > 255)
        return {};
    QByteArrayList parts;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QByteArray part;
        // Concatenation UDH: header length 5, element 0x00 (8-bit reference), element length 3.
        // The reference, the total count and the 1-based index follow.
        part.append('\x05').append('\x00').append('\x03');
        part.append(static_cast<char>(reference));
        part.append(static_cast<char>(pieces.size()));
        part.append(static_cast<char>(i + 1));
        parts << part + ucs2(pieces[i]);
    }
    return parts;
}

#include "smppgateway.moc"
