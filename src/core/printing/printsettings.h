#pragma once

#include <QString>

// A font as the print settings describe it, kept free of GUI types.
struct FontSpec {
    QString face = QStringLiteral("宋体");
    int charSet = 134;
    int size = 8;
    quint32 color = 0; // Windows RGB value
    bool bold = false, italic = false, underline = false, strikeOut = false;
};

struct THCPrintInfo {
    bool IsUsed = false;
    QString PrinterName;
    QString PrinterTitle;
    FontSpec BodyFont;
    FontSpec TitleFont;
    int Top = 4, Left = 4, RowSpace = 4; // mm
    QString PrinterWelcome;
};

struct PrintSettings {
    THCPrintInfo HCPrintSettings;   // kitchen printer
    THCPrintInfo CUSTPrintSettings; // front-desk receipt printer
};

namespace printing {
inline const QString kConfigFile = QStringLiteral("config.ini");

// Reads config.ini of appDir into both records; missing file, section or key gives the defaults.
// The kitchen switch is always off after a load.
PrintSettings LoadPrintSettings(const QString &appDir);

// Writes sections CUSTPrint (receipt title font from cust.TitleFont, IsUsed always 0) and HCPrint
// (kitchen font from hc.BodyFont) into config.ini of appDir, key by key in the settings window's
// order; other sections and keys stay. False when the file cannot be written.
bool SavePrintSettings(const QString &appDir, const THCPrintInfo &cust, const THCPrintInfo &hc);
} // namespace printing

// Section Pos: the POS receipt printer.
struct PosSettings {
    int Port = 0; // index into COM1..COM4, LPT1, LPT2
    QString TITLE;
    QString HYTITLE;
    int YS = 100;       // delay after each line, ms
    int RowLength = 32; // characters per line
    QString JSFOOT = QStringLiteral("此小票是您消费凭证，请妥善保管!");
};

namespace printing {
PosSettings LoadPosSettings(const QString &appDir);
}
