#pragma once

#include "printing/printsettings.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Prompts;

// The POS receipt printer: ESC/POS bytes written raw to a serial or parallel port.
namespace pos {

inline const QString kBadCommand = QStringLiteral("输入命令格式错误：");
inline const QString kPortFailed = QStringLiteral("打开打印端口失败!");
inline const QString kNoPort = QStringLiteral("没有设置打印端口!");

// The ports a Port value of 0..5 names.
const QStringList &portNames();

// The bytes of a command string, or the first token that is not one.
struct Command {
    QByteArray bytes;
    QString badToken; // empty when every token was good
    bool ok() const { return badToken.isEmpty(); }
};

// A comma-separated list of tokens: "TEXT" is freeText as printer text, an empty token is
// nothing, anything else a byte given as a whole number 0..255.
Command setprint(const QString &command, const QString &freeText);
// Text as printer bytes (GB18030), switching the printer into double-byte mode (FS &) before
// bytes outside 32..127 and into single-byte mode (FS .) before printable ASCII; it starts in
// double-byte mode.
QByteArray gettext(const QString &text);

// Where the bytes go. A port name ("COM1"...) in, whether every byte was written out.
class PortWriter {
public:
    virtual ~PortWriter() = default;
    virtual bool write(const QString &port, const QByteArray &bytes) = 0;
};

// Opens the port's device file for each write, writes, and closes it. COM1..COM4 are
// /dev/ttyS0..3 and LPT1, LPT2 /dev/lp0, /dev/lp1, unless config.ini says otherwise in section
// Pos: COM1Device=/dev/ttyUSB0, LPT1Device=/tmp/receipt.bin and so on. The device must exist;
// nothing is created.
class DevicePortWriter : public PortWriter {
public:
    explicit DevicePortWriter(QHash<QString, QString> devices = {});
    static std::unique_ptr<DevicePortWriter> fromConfig(const QString &appDir);
    QString device(const QString &port) const;
    bool write(const QString &port, const QByteArray &bytes) override;

private:
    QHash<QString, QString> m_devices; // upper-case port name -> path
};

using Sleeper = std::function<void(int ms)>;

// What an operation came to; a failure names the title and text to show.
struct Result {
    bool ok = true;
    QString title;
    QString text;
    explicit operator bool() const { return ok; }
    static Result failure(QString title, QString text) { return {false, std::move(title), std::move(text)}; }
};
// Shows a failure with the error icon; nothing for success.
void show(Prompts &prompts, const Result &r);

// The print service the credit settlement drives: the Pos settings, three argument fields the
// caller fills before an operation, and the operations. An operation stops at its first failure:
// a malformed command or a port that cannot be written.
class PosPrinter {
public:
    PosPrinter(PosSettings settings, PortWriter &writer, Sleeper sleeper = {});

    const PosSettings &settings() const { return m_settings; }
    // The selected port, or empty when Port is outside 0..5.
    QString port() const;

    // edtComm: the command string, initially "27,64"; holds the last command sent.
    void setCommand(const QString &c) { m_command = c; }
    QString command() const { return m_command; }
    // edtprintedStr: the free text that "TEXT" prints.
    void setFreeText(const QString &t) { m_freeText = t; }
    QString freeText() const { return m_freeText; }
    // edtSP: the item text.
    void setItemText(const QString &t) { m_itemText = t; }

    Result fbtnSendClick();  // send the command
    Result fbtnPrintClick(); // print and feed one line, then wait
    Result btnTitleClick();  // the title centred over RowLength, then feed
    Result btnLinesClick();  // a rule of RowLength hyphens
    Result btnSPClick();     // the item text
    Result btnOtherClick();  // the free text
    Result btnZZClick();     // feed five lines
    Result btnQXClick();     // open the cash drawer

    // The credit settlement receipt's opening: initialise, line spacing, title, welcome title.
    Result openCreditReceipt();
    // Its closing: rule, footer, paper feed.
    Result closeCreditReceipt();

private:
    Result sendCommand(const QString &command);
    Result printText(const QString &text, bool waitFirst);
    void wait();

    PosSettings m_settings;
    PortWriter &m_writer;
    Sleeper m_sleep;
    QString m_command = QStringLiteral("27,64");
    QString m_freeText;
    QString m_itemText;
};

} // namespace pos
