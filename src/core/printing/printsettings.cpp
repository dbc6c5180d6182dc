/*
 * Reads and writes the printer settings kept in config.ini in the application directory, through
 * IniFile. Each load builds a fresh IniFile and ignores whether the file was read, so a missing
 * file yields the defaults key by key. Saving loads the existing file first and overwrites only
 * the keys it writes, which is how the other sections survive.
 */
#include "printing/printsettings.h"

#include "printing/inifile.h"

#include <QDir>

namespace printing {
namespace {
void readCommon(const IniFile &ini, const QString &sec, THCPrintInfo &p) {
    p.IsUsed = ini.boolValue(sec, QStringLiteral("IsUsed"), false);
    p.PrinterName = ini.value(sec, QStringLiteral("PrinterName"));
    p.PrinterTitle = ini.value(sec, QStringLiteral("PrinterTitle"));
    p.RowSpace = ini.intValue(sec, QStringLiteral("RowSpace"), 4);
    p.Top = ini.intValue(sec, QStringLiteral("Top"), 4);
    p.Left = ini.intValue(sec, QStringLiteral("Left"), 4);
}

// defaultSize depends on the caller: 9 for the kitchen body font and 12 for the receipt title
// font. FontColor is read as a signed int and then cast, so a stored -1 becomes 0xFFFFFFFF.
void readFont(const IniFile &ini, const QString &sec, FontSpec &f, int defaultSize) {
    f.face = ini.value(sec, QStringLiteral("FontName"), QStringLiteral("宋体"));
    f.charSet = ini.intValue(sec, QStringLiteral("FontCharSet"), 134);
    f.size = ini.intValue(sec, QStringLiteral("FontSize"), defaultSize);
    f.color = static_cast<quint32>(ini.intValue(sec, QStringLiteral("FontColor"), 0));
    // Stored flags can only add styles.
    f.bold = f.bold || ini.boolValue(sec, QStringLiteral("FontBold"), false);
    f.italic = f.italic || ini.boolValue(sec, QStringLiteral("FontItalic"), false);
    f.underline = f.underline || ini.boolValue(sec, QStringLiteral("FontUnderline"), false);
    f.strikeOut = f.strikeOut || ini.boolValue(sec, QStringLiteral("FontStrikeOut"), false);
}
} // namespace

PrintSettings LoadPrintSettings(const QString &appDir) {
    IniFile ini;
    ini.load(QDir(appDir).filePath(kConfigFile));
    PrintSettings s;

    THCPrintInfo &hc = s.HCPrintSettings;
    hc = THCPrintInfo{};
    readCommon(ini, QStringLiteral("HCPrint"), hc);
    readFont(ini, QStringLiteral("HCPrint"), hc.BodyFont, 9);

    THCPrintInfo &cust = s.CUSTPrintSettings;
    cust = THCPrintInfo{};
    // Both are set before readFont. Since stored flags can only add styles, the receipt title
    // stays bold even when FontBold is 0.
    cust.TitleFont.size = 12;
    cust.TitleFont.bold = true;
    readCommon(ini, QStringLiteral("CUSTPrint"), cust);
    cust.PrinterWelcome = ini.value(QStringLiteral("CUSTPrint"), QStringLiteral("PrinterWelcome"));
    readFont(ini, QStringLiteral("CUSTPrint"), cust.TitleFont, 12);

    hc.IsUsed = false;
    return s;
}

namespace {
QString flag(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

void writeSection(IniFile &ini, const QString &sec, const THCPrintInfo &p, const FontSpec &f, bool isUsed,
                  bool withWelcome) {
    const auto set = [&](const char *key, const QString &value) { ini.setValue(sec, QLatin1String(key), value); };
    set("IsUsed", flag(isUsed));
    set("PrinterName", p.PrinterName);
    set("PrinterTitle", p.PrinterTitle);
    set("RowSpace", QString::number(p.RowSpace));
    set("Top", QString::number(p.Top));
    set("Left", QString::number(p.Left));
    set("FontName", f.face);
    set("FontCharSet", QString::number(f.charSet));
    set("FontSize", QString::number(f.size));
    set("FontColor", QString::number(f.color));
    // Only the receipt section carries PrinterWelcome, and it is written between FontColor and
    // FontBold.
    if (withWelcome)
        set("PrinterWelcome", p.PrinterWelcome);
    set("FontBold", flag(f.bold));
    set("FontItalic", flag(f.italic));
    set("FontUnderline", flag(f.underline));
    set("FontStrikeOut", flag(f.strikeOut));
}
} // namespace

bool SavePrintSettings(const QString &appDir, const THCPrintInfo &cust, const THCPrintInfo &hc) {
    const QString path = QDir(appDir).filePath(kConfigFile);
    IniFile ini;
    // The load result is ignored. With no file, the saved file holds only the keys written here.
    ini.load(path);
    writeSection(ini, QStringLiteral("CUSTPrint"), cust, cust.TitleFont, false, true);
    writeSection(ini, QStringLiteral("HCPrint"), hc, hc.BodyFont, hc.IsUsed, false);
    return ini.save(path);
}
} // namespace printing

namespace printing {
PosSettings LoadPosSettings(const QString &appDir) {
    IniFile ini;
    ini.load(QDir(appDir).filePath(kConfigFile));
    const QString sec = QStringLiteral("Pos");
    PosSettings p;
    // A value outside 0..5 is kept: it selects no port, and the POS service says so.
    p.Port = ini.intValue(sec, QStringLiteral("Port"), 0);
    p.TITLE = ini.value(sec, QStringLiteral("TITLE"));
    p.HYTITLE = ini.value(sec, QStringLiteral("HYTITLE"));
    bool ok = false;
    // YS and RowLength are parsed from trimmed text, each with its own fallback. A missing key
    // parses its default text. A key that is present but not a number gives 100 for YS, and 0
    // rather than 32 for RowLength, so RowLength=abc makes the POS rule empty.
    const int ys = ini.value(sec, QStringLiteral("YS"), QStringLiteral("100")).trimmed().toInt(&ok);
    p.YS = ok ? ys : 100;
    const int rl = ini.value(sec, QStringLiteral("RowLength"), QStringLiteral("32")).trimmed().toInt(&ok);
    p.RowLength = ok ? rl : 0;
    // The struct's own footer text is the default when JSFOOT is absent.
    p.JSFOOT = ini.value(sec, QStringLiteral("JSFOOT"), p.JSFOOT);
    return p;
}
} // namespace printing
