/*
 * Reads the system settings from the TXSZ name/value table and from the points rows of
 * SysParameters, plus one value from config.ini in the application folder. readTx is the single
 * lookup, and the typed readers fall back to a default when a row is missing or its text does not
 * parse. LoadSysSettings gathers everything into one SysSettings.
 */
#include "app/settings.h"

#include "app/database.h"
#include "printing/inifile.h"

#include <QDir>

namespace settings {

// Returns false when no row matches, leaving value unchanged; with duplicate names only the first
// row returned is used.
bool readTx(Database &db, const QString &name, QString &value) {
    Statement st = db.prepare(QStringLiteral("select TX_Value from TXSZ where TX_Name=:name"));
    st.bind(QStringLiteral(":name"), name);
    if (!st.next())
        return false;
    value = st.value(0).toString();
    return true;
}

namespace {
int readInt(Database &db, const QString &name, int def) {
    QString v;
    if (!readTx(db, name, v))
        return def;
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    return ok ? n : def;
}

Money readMoney(Database &db, const QString &name, Money def) {
    QString v;
    if (!readTx(db, name, v))
        return def;
    return Money::parse(v).value_or(def);
}

// Only text equal to kYes reads as true; any other stored text reads as false, even where the
// default is true.
bool readSwitch(Database &db, const QString &name, bool def) {
    QString v;
    if (!readTx(db, name, v))
        return def;
    return v == kYes;
}
} // namespace

PointsParameters readPointsParameters(Database &db) {
    PointsParameters p;
    Statement st = db.prepare(QStringLiteral("select PName,PValue from SysParameters where PName in "
                                             "('BaseScore','ScorePrice','ValveScore') order by PName"));
    // A negative or unparsable value is skipped and the field keeps its default; when a name
    // repeats, the later row wins.
    while (st.next()) {
        // PValue is the parameter times 100: read as yuan it is a hundred times the amount.
        const auto v = Money::parse(st.value(1).toString());
        if (!v || v->isNegative())
            continue;
        const QString name = st.value(0).toString();
        if (name.compare(QLatin1String("BaseScore"), Qt::CaseInsensitive) == 0)
            p.baseScore = v->scaled(1, 100);
        else if (name.compare(QLatin1String("ScorePrice"), Qt::CaseInsensitive) == 0)
            p.scorePrice = v->scaled(1, 100);
        else
            p.valveScore = static_cast<int>(Money::divTruncate(v->fen(), 10000)); // whole points, truncated
    }
    return p;
}

SysSettings LoadSysSettings(Database &db, const QString &appDir) {
    SysSettings s;
    const PointsParameters points = readPointsParameters(db);
    s.baseScore = points.baseScore;
    s.scorePrice = points.scorePrice;
    s.valveScore = points.valveScore;
    s.consumeCopies = readInt(db, kConsumeCopies, 1);
    s.rechargeCopies = readInt(db, kRechargeCopies, 1);
    s.autoBackup = readSwitch(db, kAutoBackup, false);
    const QString defaultFolder = QDir(appDir).filePath(QStringLiteral("backup"));
    QString folder;
    // A missing or empty row falls back to a backup folder under appDir.
    s.backupFolder = readTx(db, kBackupFolder, folder) && !folder.isEmpty() ? folder : defaultFolder;
    s.stockKeeping = readSwitch(db, kStockKeeping, false);
    s.lowBalance = readMoney(db, kLowBalance, Money::fromYuan(5));
    s.cardPasswords = readSwitch(db, kCardPasswords, true);
    IniFile ini;
    if (ini.load(QDir(appDir).filePath(QStringLiteral("config.ini")))) {
        const int top = ini.intValue(QStringLiteral("Reports"), QStringLiteral("ChartTopItems"), s.chartTopItems);
        // A missing config.ini, or a value of zero or below, keeps the SysSettings default.
        if (top > 0)
            s.chartTopItems = top;
    }
    return s;
}

} // namespace settings
