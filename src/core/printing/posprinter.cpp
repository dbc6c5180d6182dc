/*
 * Turns command strings and text into ESC/POS bytes and sends them to a port, and builds the
 * receipt operations on top of that. Every PosPrinter operation ends up in fbtnSendClick: setprint
 * parses m_command and expands TEXT from m_freeText through gettext, port() turns the Port setting
 * into a name, and the PortWriter writes the bytes. DevicePortWriter maps port names to device
 * paths, with the defaults overlaid from config.ini, and opens and closes the device on every
 * write. The injected sleeper paces the printer with YS after each feed.
 */
#include "printing/posprinter.h"

#include "app/prompts.h"
#include "printing/inifile.h"
#include "printing/receipt.h"

#include <QDir>
#include <QFile>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pos {

// Built once, on the first call. The position in the list is the Port value that selects the name,
// so COM1 is 0 and LPT2 is 5, and reordering the list changes what every stored Port means.
const QStringList &portNames() {
    static const QStringList names{QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                                   QStringLiteral("COM4"), QStringLiteral("LPT1"), QStringLiteral("LPT2")};
    return names;
}

// Bytes 32..127 go in single-byte mode and every other byte, control bytes included, in
// double-byte mode. "A", then a tab, then "B" gives FS &, FS ., A, FS &, tab, FS ., B, and an
// empty text gives just FS &.
QByteArray gettext(const QString &text) {
    const QByteArray in = receipt::gbEncode(text);
    QByteArray out("\x1c\x26", 2); // FS &
    bool doubleByte = true;
    for (const char ch : in) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 32 && b <= 127) {
            if (doubleByte) {
                out.append("\x1c\x2e", 2); // FS .
                doubleByte = false;
            }
        } else if (!doubleByte) {
            out.append("\x1c\x26", 2);
            doubleByte = true;
        }
        out.append(ch);
    }
    return out;
}

// The first bad token ends parsing and drops the bytes gathered so far. "27,64" gives the bytes 27
// and 64, and so does "27,,64," because empty tokens are skipped. "27,x" gives no bytes and
// badToken "x".
Command setprint(const QString &command, const QString &freeText) {
    Command c;
    const QStringList tokens = command.split(QLatin1Char(','));
    for (const QString &t : tokens) {
        if (t == QStringLiteral("TEXT")) {
            c.bytes += gettext(freeText);
            continue;
        }
        if (t.isEmpty())
            continue;
        bool ok = false;
        const int v = t.toInt(&ok, 10);
        // A byte cannot carry a code outside 0..255: such a token is as malformed as a word.
        if (!ok || v < 0 || v > 255)
            return Command{{}, t};
        c.bytes.append(static_cast<char>(v));
    }
    return c;
}

// The defaults go in first and the given map then overwrites them. Its keys are upper-cased, so a
// path given for "com1" replaces COM1's default.
DevicePortWriter::DevicePortWriter(QHash<QString, QString> devices) {
    m_devices = {
        {QStringLiteral("COM1"), QStringLiteral("/dev/ttyS0")}, {QStringLiteral("COM2"), QStringLiteral("/dev/ttyS1")},
        {QStringLiteral("COM3"), QStringLiteral("/dev/ttyS2")}, {QStringLiteral("COM4"), QStringLiteral("/dev/ttyS3")},
        {QStringLiteral("LPT1"), QStringLiteral("/dev/lp0")},   {QStringLiteral("LPT2"), QStringLiteral("/dev/lp1")}};
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        m_devices.insert(it.key().toUpper(), it.value());
}

// A failed load is not an error: every value then reads as empty, and the default path stays. A
// blank or whitespace-only COMnDevice value also keeps the default.
std::unique_ptr<DevicePortWriter> DevicePortWriter::fromConfig(const QString &appDir) {
    IniFile ini;
    ini.load(QDir(appDir).filePath(printing::kConfigFile));
    QHash<QString, QString> devices;
    for (const QString &p : portNames()) {
        const QString path = ini.value(QStringLiteral("Pos"), p + QStringLiteral("Device")).trimmed();
        if (!path.isEmpty())
            devices.insert(p, path);
    }
    return std::make_unique<DevicePortWriter>(devices);
}

QString DevicePortWriter::device(const QString &port) const {
    return m_devices.value(port.toUpper());
}

bool DevicePortWriter::write(const QString &port, const QByteArray &bytes) {
    const QString path = device(port);
    if (path.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    // Not blocking in open(): a serial line without carrier would otherwise hold the desk up.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Blocking is restored for the writes, so write() waits for the device instead of failing when
    // its buffer is full. If F_GETFL fails, the descriptor stays non-blocking.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    qsizetype done = 0;
    bool ok = true;
    // A short write resumes where it stopped, and a write interrupted by a signal is retried. Zero
    // bytes written, or any other error, ends in failure.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += n;
    }
    if (::close(fd) != 0)
        ok = false;
    return ok;
#else
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly))
        return false;
    const bool ok = f.write(bytes) == bytes.size() && f.flush();
    f.close();
    return ok;
#endif
}

void show(Prompts &prompts, const Result &r) {
    if (!r.ok)
        prompts.message(r.title, Prompts::Icon::Error, r.text);
}

PosPrinter::PosPrinter(PosSettings settings, PortWriter &writer, Sleeper sleeper)
    : m_settings(std::move(settings)), m_writer(writer), m_sleep(std::move(sleeper)) {
    // An empty sleeper is replaced by one that blocks the calling thread. Zero or negative delays
    // do not sleep, so a YS of 0 turns pacing off.
    if (!m_sleep)
        m_sleep = [](int ms) {
            if (ms > 0)
                QThread::msleep(static_cast<unsigned long>(ms));
        };
}

QString PosPrinter::port() const {
    const int p = m_settings.Port;
    // Port 4 gives "LPT1". A Port of -1 or 6 gives an empty name, which fbtnSendClick reports as
    // kNoPort.
    return p >= 0 && p < portNames().size() ? portNames().at(p) : QString();
}

void PosPrinter::wait() {
    m_sleep(m_settings.YS);
}

// The command is parsed before the port is checked, so a malformed command is reported even when
// no port is set. Nothing is written unless both checks pass.
Result PosPrinter::fbtnSendClick() {
    const Command c = setprint(m_command, m_freeText);
    if (!c.ok())
        return Result::failure(QStringLiteral("错误"), kBadCommand + c.badToken);
    const QString p = port();
    if (p.isEmpty())
        return Result::failure(QStringLiteral("提示"), kNoPort);
    if (!m_writer.write(p, c.bytes))
        return Result::failure(QStringLiteral("提示"), kPortFailed);
    return {};
}

Result PosPrinter::sendCommand(const QString &command) {
    m_command = command;
    return fbtnSendClick();
}

Result PosPrinter::fbtnPrintClick() {
    if (Result r = sendCommand(QStringLiteral("27,100,1")); !r)
        return r;
    wait();
    return {};
}

// Text goes out as the command TEXT over the free-text field, then a wait when asked, then a feed.
Result PosPrinter::printText(const QString &text, bool waitFirst) {
    m_freeText = text;
    if (Result r = sendCommand(QStringLiteral("TEXT")); !r)
        return r;
    if (waitFirst)
        wait();
    return fbtnPrintClick();
}

Result PosPrinter::btnTitleClick() {
    return printText(receipt::titleLine(m_settings.TITLE, m_settings.RowLength), false);
}

Result PosPrinter::btnLinesClick() {
    // A RowLength of 32 gives 32 hyphens. A RowLength of 0 or less gives an empty text, which
    // still sends the opening FS & and then a feed.
    return printText(QString(std::max(0, m_settings.RowLength), QLatin1Char('-')), true);
}

Result PosPrinter::btnSPClick() {
    return printText(m_itemText, true);
}

Result PosPrinter::btnOtherClick() {
    return printText(m_freeText, true);
}

Result PosPrinter::btnZZClick() {
    // Each feed waits YS ms, so a full run takes five delays.
    for (int i = 0; i < 5; ++i)
        if (Result r = fbtnPrintClick(); !r)
            return r;
    return {};
}

Result PosPrinter::btnQXClick() {
    return sendCommand(QStringLiteral("27,112,0,100,150"));
}

Result PosPrinter::openCreditReceipt() {
    if (Result r = sendCommand(QStringLiteral("27,64")); !r)
        return r;
    if (Result r = sendCommand(QStringLiteral("27,50,25")); !r)
        return r;
    if (Result r = btnTitleClick(); !r)
        return r;
    // HYTITLE replaces whatever the caller had put in the free-text field. A blank title prints
    // nothing.
    if (!m_settings.HYTITLE.trimmed().isEmpty()) {
        m_freeText = m_settings.HYTITLE;
        return btnOtherClick();
    }
    return {};
}

Result PosPrinter::closeCreditReceipt() {
    if (Result r = btnLinesClick(); !r)
        return r;
    if (!m_settings.JSFOOT.trimmed().isEmpty()) {
        m_freeText = m_settings.JSFOOT;
        if (Result r = btnOtherClick(); !r)
            return r;
    }
    return btnZZClick();
}

} // namespace pos
