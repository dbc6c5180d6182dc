// The two workbook readers of the member import: freexl for .xls, libzip and QXmlStreamReader for
// .xlsx. Both give every cell as the text a person would have typed into it.
#include "members/memberimport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTime>
#include <QVector>
#include <QXmlStreamReader>

#include <freexl.h>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace members {

// Keeps the message twice: as UTF-8 bytes for std::runtime_error::what() and as the QString in
// m_text, so Chinese text survives unchanged for Qt callers.
WorkbookError::WorkbookError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}

namespace cells {

// Turns a cell's double into plain digits with no exponent. Integers print whole, e.g. 42.0 gives
// "42". Other values are rounded to 15 significant digits and the decimal point is moved by hand,
// e.g. 0.1 gives "0.1" and 1e15 gives "1000000000000000".
QString numberText(double value) {
    // Infinity and NaN have no digits to move, so Qt's own text for them is returned.
    if (!std::isfinite(value))
        return QString::number(value);
    // The 1e15 bound keeps the cast inside qint64 and within 15 digits. A whole number at or above
    // it takes the digit path below instead.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    // 15 significant digits, as the spreadsheet keeps them, then written out in plain digits.
    char buf[32];
    // %.14e writes one digit, the point, 14 more digits and the exponent. For example, 1234.5678
    // gives "1.23456780000000e+03".
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const QString s = QString::fromLatin1(buf);
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    const int exponent = s.mid(e + 1).toInt();
    const bool negative = s.startsWith(QLatin1Char('-'));
    QString digits = s.left(e);
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char('.'));
    // digits holds d.ddddd... with the point after the first digit: move it by the exponent.
    const int point = 1 + exponent;
    QString intPart, fracPart;
    // A negative exponent puts the point before the digits. For example, 0.00012 has exponent -4
    // and point -3, so three zeros are prepended and the result is "0.00012".
    if (point <= 0) {
        intPart = QStringLiteral("0");
        fracPart = QString(-point, QLatin1Char('0')) + digits;
    } else if (point >= digits.size()) {
        intPart = digits + QString(point - digits.size(), QLatin1Char('0'));
    } else {
        intPart = digits.left(point);
        fracPart = digits.mid(point);
    }
    // The rounding of %.14e leaves padding zeros; dropping them and then the empty fraction turns
    // "1.50000..." into "1.5".
    while (fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    QString out = intPart;
    if (!fracPart.isEmpty())
        out += QLatin1Char('.') + fracPart;
    // Keeps a minus sign off a bare "0".
    if (negative && out != QStringLiteral("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

// Decides whether a number format shows its value as a date, a time, both or a plain number. A
// format code, when there is one, is scanned for its date and time letters. Otherwise the built-in
// format id is looked up. For example, "[Red]0.00" is Number, "h:mm" is Time, and yyyy"年"m"月" is
// Date because the quoted parts drop out.
Shown shownAs(int numFmtId, const QString &code) {
    if (!code.isEmpty()) {
        // Quoted text, escaped characters and bracketed parts (colours, locales, conditions) say
        // nothing about a date; "General" has none of the letters.
        QString bare;
        bool quoted = false;
        int bracket = 0;
        for (qsizetype i = 0; i < code.size(); ++i) {
            const QChar c = code.at(i);
            if (quoted) {
                // Any character other than the closing quote keeps the quoted run going; the
                // closing quote ends it and is not kept.
                quoted = c != QLatin1Char('"');
            } else if (c == QLatin1Char('"')) {
                quoted = true;
            } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
                // Skipping the following character stops an escaped letter such as \d, or the
                // character after a padding _ or fill *, from counting as a format letter.
                ++i; // the next character is shown as it stands
            } else if (c == QLatin1Char('[')) {
                // Elapsed time ([h], [mm], [ss]) is a time; anything else in brackets is not shown.
                const qsizetype close = code.indexOf(QLatin1Char(']'), i);
                const QString inside = code.mid(i + 1, close - i - 1).toLower();
                // The pattern is static, so it is compiled once and not once per bracket.
                static const QRegularExpression elapsed(QStringLiteral("^(h+|m+|s+)$"));
                // "[h]:mm" appends "h" and then "mm" to bare, so it is classed as a time.
                if (close > i && elapsed.match(inside).hasMatch()) {
                    bare += inside;
                    i = close;
                    continue;
                }
                ++bracket;
            } else if (c == QLatin1Char(']')) {
                // A stray ']' cannot push the depth below zero and hide the rest of the code.
                bracket = std::max(0, bracket - 1);
            } else if (bracket == 0) {
                bare += c.toLower();
            }
        }
        bare.remove(QStringLiteral("general"));
        // 'm' means month only when no 'h' or 's' is present; next to them it is minutes. So
        // "mm:ss" is Time alone, while "d-mmm h:mm" is DateTime because of the 'd'.
        const bool date =
            bare.contains(QLatin1Char('y')) || bare.contains(QLatin1Char('d')) ||
            (bare.contains(QLatin1Char('m')) && !bare.contains(QLatin1Char('h')) && !bare.contains(QLatin1Char('s')));
        const bool time = bare.contains(QLatin1Char('h')) || bare.contains(QLatin1Char('s'));
        if (date && time)
            return Shown::DateTime;
        if (date)
            return Shown::Date;
        if (time)
            return Shown::Time;
        return Shown::Number;
    }
    // The built-in ids are used only when the style has no format code of its own.
    switch (numFmtId) {
    case 14:
    case 15:
    case 16:
    case 17: // m/d/yyyy, d-mmm-yy, d-mmm, mmm-yy
    // The East Asian built-ins a Chinese spreadsheet writes without a format code: yyyy"年"m"月",
    // m"月"d"日", yyyy"年"m"月"d"日" and their variants.
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 36:
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 57:
    case 58:
        return Shown::Date;
    // Built-in time formats, elapsed ones included.
    case 18:
    case 19:
    case 20:
    case 21:
    case 45:
    case 46:
    case 47:
    case 32:
    case 33:
    case 34:
    case 35:
    case 55:
    case 56:
        return Shown::Time;
    case 22: // m/d/yyyy h:mm
        return Shown::DateTime;
    default:
        return Shown::Number;
    }
}

// Writes a serial day number as the date and/or time text the cell shows, in the form "yyyy-MM-dd
// HH:mm:ss" or either half of it. For example, 0.75 shown as Time gives 0 days and 64800 seconds,
// so the result is "18:00:00".
QString serialText(double serial, bool date1904, Shown shown) {
    // Plain numbers, non-finite values and serials outside the range the date path handles,
    // negatives included, go back through numberText.
    if (shown == Shown::Number || !std::isfinite(serial) || serial < 0 || serial > 2958466)
        return numberText(serial);
    qint64 days = static_cast<qint64>(std::floor(serial));
    // The fraction of a day is rounded to the nearest second, so 0.5 gives 43200 seconds.
    qint64 secs = std::llround((serial - static_cast<double>(days)) * 86400.0);
    // Rounding can reach a whole day, e.g. a fraction of 0.999999999. That day is carried into
    // days so the time stays between 00:00:00 and 23:59:59.
    if (secs >= 86400) {
        ++days;
        secs -= 86400;
    }
    QString date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    else if (days == 60)
        date = QStringLiteral("1900-02-29"); // the day the 1900 system counts and the calendar has not
    else if (days > 60)
        date = QDate(1899, 12, 30).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    else
        date = QDate(1899, 12, 31).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    // secs is now below 86400, so the cast to int cannot overflow.
    const QString time = QTime(0, 0).addSecs(static_cast<int>(secs)).toString(QStringLiteral("HH:mm:ss"));
    switch (shown) {
    case Shown::Date:
        return date;
    case Shown::Time:
        return time;
    // Only DateTime reaches here, since Number returned earlier.
    default:
        return date + QLatin1Char(' ') + time;
    }
}

} // namespace cells

namespace {

// Builds every error message of the readers from the file name alone, without its folder, and the
// reason.
QString unreadable(const QString &path, const QString &why) {
    return QStringLiteral("无法读取文件[%1]:%2").arg(QFileInfo(path).fileName(), why);
}

// ---- .xls through freexl ------------------------------------------------------------------------

class XlsReader : public WorkbookReader {
public:
    // Opens the workbook and rejects it at once if it is password protected or freexl cannot count
    // its sheets. Every failure throws WorkbookError, so a constructed reader always has an open
    // handle and at least one sheet.
    explicit XlsReader(const QString &path) : m_path(path) {
        const int rc = freexl_open(QFile::encodeName(path).constData(), &m_handle);
        if (rc != FREEXL_OK) {
            m_handle = nullptr;
            throw WorkbookError(unreadable(path, openFailure(rc)));
        }
        unsigned int info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
            throw WorkbookError(unreadable(path, QStringLiteral("工作簿设有密码保护")));
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &info) != FREEXL_OK)
            throw WorkbookError(unreadable(path, damaged()));
        m_sheets = static_cast<int>(info);
        // A workbook has a sheet at least. freexl finds none in some files it cannot parse (one
        // holding a text cell of no characters, for one) and says nothing else.
        if (m_sheets == 0)
            throw WorkbookError(
                unreadable(path, QStringLiteral("在其中找不到工作表,请在电子表格程序中把它另存为.xlsx后再导入")));
    }
    // The handle is closed only when one was opened.
    ~XlsReader() override {
        if (m_handle)
            freexl_close(m_handle);
    }
    // Copies are deleted because two readers would share the handle and both close it.
    XlsReader(const XlsReader &) = delete;
    XlsReader &operator=(const XlsReader &) = delete;

    int sheetCount() const override { return m_sheets; }
    QString sheetName(int sheet) const override {
        const char *name = nullptr;
        // The index is cast to unsigned short for freexl; an unknown sheet, or one without a name,
        // gives an empty string.
        if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(sheet), &name) != FREEXL_OK || !name)
            return {};
        return QString::fromUtf8(name);
    }
    // May throw, because it makes the sheet active in freexl to learn its size.
    int rowCount(int sheet) override {
        if (sheet < 0 || sheet >= m_sheets)
            return 0;
        select(sheet);
        return m_rows;
    }
    // A position outside the sheet's size gives an empty string. A cell freexl cannot read inside
    // it throws instead.
    QString cell(int sheet, int row, int column) override {
        if (sheet < 0 || sheet >= m_sheets)
            return {};
        select(sheet);
        if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
            return {};
        FreeXL_CellValue v;
        const int rc =
            freexl_get_cell_value(m_handle, static_cast<unsigned>(row), static_cast<unsigned short>(column), &v);
        if (rc != FREEXL_OK)
            throw WorkbookError(unreadable(m_path, damaged()));
        switch (v.type) {
        case FREEXL_CELL_INT:
            return QString::number(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return cells::numberText(v.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        // freexl already returns dates, datetimes and times as text, so only the UTF-8 conversion
        // is needed.
        case FREEXL_CELL_DATE:     // "YYYY-MM-DD": freexl tells a date by the cell's format
        case FREEXL_CELL_DATETIME: // "YYYY-MM-DD HH:MM:SS"
        case FREEXL_CELL_TIME:     // "HH:MM:SS"
            return v.value.text_value ? QString::fromUtf8(v.value.text_value) : QString();
        // Any other cell type, such as an empty or null cell, reads as no text.
        default:
            return {};
        }
    }

private:
    static QString damaged() { return QStringLiteral("它不是可以读取的Excel 97-2003工作簿(.xls),文件可能已损坏"); }
    // Turns freexl's open error code into the reason shown to the user. Codes not listed here give
    // the generic damaged-file text.
    static QString openFailure(int rc) {
        switch (rc) {
        case FREEXL_FILE_NOT_FOUND:
            return QStringLiteral("文件不存在或无法打开");
        case FREEXL_INSUFFICIENT_MEMORY:
            return QStringLiteral("内存不足");
        case FREEXL_INVALID_MINI_STREAM:
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
            // freexl does not read a workbook stream short enough to be kept in the file's mini
            // stream (a very small workbook); another format of the same data reads fine.
            return QStringLiteral("这个很小的.xls工作簿无法读取,请在电子表格程序中把它另存为.xlsx后再导入");
        default:
            return damaged();
        }
    }
    // freexl reads cells only from its single active sheet. Switching is skipped when the sheet is
    // already active, so reading one sheet at a time selects each sheet once. Alternating between
    // sheets re-selects and re-reads the dimensions on every call.
    void select(int sheet) {
        if (sheet == m_selected)
            return;
        if (sheet < 0 || sheet >= m_sheets ||
            freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(sheet)) != FREEXL_OK)
            throw WorkbookError(unreadable(m_path, damaged()));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_worksheet_dimensions(m_handle, &rows, &columns) != FREEXL_OK)
            throw WorkbookError(unreadable(m_path, damaged()));
        // The cache is updated only after both freexl calls succeed.
        m_selected = sheet;
        m_rows = static_cast<int>(rows);
        m_columns = columns;
    }

    QString m_path;
    // The opaque freexl handle; it is null when opening failed.
    const void *m_handle = nullptr;
    int m_sheets = 0;
    // -1 matches no sheet, so the first rowCount or cell call always selects.
    int m_selected = -1;
    int m_rows = 0;
    int m_columns = 0;
};

// ---- .xlsx through libzip and QXmlStreamReader --------------------------------------------------

class Zip {
public:
    // Opens the archive read-only. libzip's error code is dropped; the caller's why becomes the
    // message of the WorkbookError.
    explicit Zip(const QString &path, const QString &why) {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!m_zip)
            throw WorkbookError(unreadable(path, why));
    }
    // zip_discard closes the archive without writing anything back.
    ~Zip() {
        if (m_zip)
            zip_discard(m_zip);
    }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;

    // An exact name lookup (flags 0) among the archive's entries.
    bool has(const QString &name) const { return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0; }
    // The member's bytes; empty when absent. ok is false when it is there and cannot be read.
    QByteArray read(const QString &name, bool *ok) const {
        *ok = true;
        // zip_stat tells an absent member, which leaves ok true and returns no bytes, from one
        // that is present but fails to open or read.
        const QByteArray n = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip, n.constData(), 0, &st) != 0)
            return {};
        zip_file_t *f = zip_fopen(m_zip, n.constData(), 0);
        if (!f) {
            *ok = false;
            return {};
        }
        QByteArray out;
        // The member is read 64 KiB at a time until zip_fread returns 0 at the end, or a negative
        // value on an error.
        char buf[65536];
        for (;;) {
            const zip_int64_t got = zip_fread(f, buf, sizeof buf);
            if (got < 0) {
                *ok = false;
                break;
            }
            if (got == 0)
                break;
            out.append(buf, static_cast<qsizetype>(got));
        }
        // After a read error the bytes read so far are returned with ok false; part() then throws.
        zip_fclose(f);
        return out;
    }

private:
    zip_t *m_zip = nullptr;
};

// A part's path from a relationship target: relative to the folder of the part that points to it,
// or from the package root when it starts with "/".
QString resolve(const QString &fromPart, const QString &target) {
    // For example, "/xl/styles.xml" gives "xl/styles.xml".
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // For example, from "xl/worksheets/sheet1.xml" the target "../sharedStrings.xml" gives
    // "xl/sharedStrings.xml". A ".." at the root is dropped.
    QStringList parts = fromPart.split(QLatin1Char('/'));
    // Dropping the last segment removes the pointing part's own file name. An empty fromPart
    // splits to a single empty segment, so the target ends up taken from the root.
    parts.removeLast();
    for (const QString &p : target.split(QLatin1Char('/'))) {
        if (p == QStringLiteral(".."))
            parts.isEmpty() ? void() : parts.removeLast();
        else if (p != QStringLiteral("."))
            parts << p;
    }
    return parts.join(QLatin1Char('/'));
}

// The text of a string item (<si> or <is>): every run's <t>, without the phonetic guides (<rPh>).
QString stringItem(QXmlStreamReader &x) {
    // The reader must be on the item's start tag. For example,
    // <si><r><t>Ab</t></r><r><t>c</t></r></si> gives "Abc".
    QString out;
    int phonetic = 0;
    // The start tag's name is saved so the loop stops at its matching end tag and leaves the
    // reader there.
    const QString end = x.name().toString();
    while (!x.atEnd()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // phonetic counts nested <rPh> elements, so <t> text anywhere inside one is skipped.
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                out += x.readElementText();
        } else if (token == QXmlStreamReader::EndElement) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == end)
                break;
        }
    }
    return out;
}

// "BC12" -> column 54 (0-based) and row 11; -1 for a part that is absent.
void cellRef(QStringView ref, int *column, int *row) {
    // Letters are read as base 26 with A as 1, so B, C gives 2*26+3 = 55. Digits are read in base
    // 10. Both results are then made 0-based, and a missing part gives -1.
    int c = 0, r = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i)
        c = c * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
    for (; i < ref.size() && ref.at(i).isDigit(); ++i)
        r = r * 10 + (ref.at(i).unicode() - '0');
    *column = c - 1;
    *row = r - 1;
}

class XlsxReader : public WorkbookReader {
public:
    // Reads the whole workbook into memory while it is being built. The steps are: find the
    // workbook part, read its relationships, read the sheet list and the 1904 flag, then shared
    // strings and styles, then every sheet. Strings and styles must come before the sheets,
    // because readSheet turns each value into text as it goes.
    explicit XlsxReader(const QString &path) : m_path(path), m_zip(path, damaged()) {
        const QString workbook = officeDocument();
        // The keys are relationship ids; each value is the relationship type and the target
        // resolved to a full part path.
        const QHash<QString, std::pair<QString, QString>> rels = relationships(workbook); // id -> (type, part)
        QString sharedStrings, styles;
        for (auto it = rels.cbegin(); it != rels.cend(); ++it) {
            if (it->first.endsWith(QStringLiteral("/sharedStrings")))
                sharedStrings = it->second;
            else if (it->first.endsWith(QStringLiteral("/styles")))
                styles = it->second;
        }
        readWorkbook(workbook, rels);
        if (!sharedStrings.isEmpty())
            readSharedStrings(sharedStrings);
        if (!styles.isEmpty())
            readStyles(styles);
        // A workbook part that lists no sheet is treated as damaged.
        if (m_sheets.isEmpty())
            throw WorkbookError(unreadable(path, damaged()));
        // Sheets without a worksheet part keep no rows, so they read as empty.
        for (Sheet &s : m_sheets)
            if (!s.part.isEmpty())
                readSheet(s);
    }

    int sheetCount() const override { return static_cast<int>(m_sheets.size()); }
    QString sheetName(int sheet) const override {
        return sheet >= 0 && sheet < sheetCount() ? m_sheets[sheet].name : QString();
    }
    int rowCount(int sheet) override {
        return sheet >= 0 && sheet < sheetCount() ? static_cast<int>(m_sheets[sheet].rows.size()) : 0;
    }
    // Each row holds only non-empty cells, sorted by column, so a binary search finds the cell. A
    // column with no entry reads as empty.
    QString cell(int sheet, int row, int column) override {
        if (sheet < 0 || sheet >= sheetCount())
            return {};
        const Sheet &s = m_sheets[sheet];
        if (row < 0 || row >= s.rows.size())
            return {};
        const Row &r = s.rows[row];
        const auto it = std::lower_bound(r.cbegin(), r.cend(), column,
                                         [](const std::pair<int, QString> &c, int col) { return c.first < col; });
        return it != r.cend() && it->first == column ? it->second : QString();
    }

private:
    using Row = QVector<std::pair<int, QString>>; // (column, text), by column
    struct Sheet {
        QString name;
        QString part; // empty for a chart or dialog sheet: no cells
        QVector<Row> rows;
    };

    static QString damaged() { return QStringLiteral("它不是可以读取的Excel工作簿(.xlsx),文件可能已损坏"); }

    // Returns a member's bytes. It throws when the member cannot be read, or when a required one
    // is missing. A required member that is present but has no bytes passes, because has() finds
    // it. An optional missing one gives empty bytes.
    QByteArray part(const QString &name, bool required) const {
        bool ok = true;
        QByteArray bytes = m_zip.read(name, &ok);
        if (!ok || (required && bytes.isEmpty() && !m_zip.has(name)))
            throw WorkbookError(unreadable(m_path, damaged()));
        return bytes;
    }
    // QXmlStreamReader stops at its first parse error, so after a loop it ends, this check turns
    // malformed XML into the damaged-file error.
    void check(const QXmlStreamReader &x) const {
        if (x.hasError())
            throw WorkbookError(unreadable(m_path, damaged()));
    }

    // The workbook part named by the package's relationships (xl/workbook.xml as a rule).
    QString officeDocument() const {
        // The package relationships are optional: with none, or with no officeDocument entry, the
        // usual path below is used.
        QXmlStreamReader x(part(QStringLiteral("_rels/.rels"), false));
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship") &&
                x.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument")))
                return resolve(QString(), x.attributes().value(QLatin1String("Target")).toString());
        }
        return QStringLiteral("xl/workbook.xml");
    }
    QHash<QString, std::pair<QString, QString>> relationships(const QString &of) const {
        // For "xl/workbook.xml" this gives "xl/_rels/workbook.xml.rels". A name with no slash
        // gives "_rels/name.rels".
        const qsizetype slash = of.lastIndexOf(QLatin1Char('/'));
        const QString relsPart =
            of.left(slash + 1) + QStringLiteral("_rels/") + of.mid(slash + 1) + QStringLiteral(".rels");
        QHash<QString, std::pair<QString, QString>> out;
        // Required: without it no sheet can be tied to its part.
        QXmlStreamReader x(part(relsPart, true));
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Relationship")) {
                const auto a = x.attributes();
                out.insert(a.value(QLatin1String("Id")).toString(),
                           {a.value(QLatin1String("Type")).toString(),
                            resolve(of, a.value(QLatin1String("Target")).toString())});
            }
        }
        check(x);
        return out;
    }
    // Sheets are appended in the order of their <sheet> elements, and that order is the sheet
    // index used by every public method.
    void readWorkbook(const QString &workbook, const QHash<QString, std::pair<QString, QString>> &rels) {
        QXmlStreamReader x(part(workbook, true));
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto a = x.attributes();
            if (x.name() == QLatin1String("workbookPr")) {
                const auto v = a.value(QLatin1String("date1904"));
                // Only "1" or "true" turns the 1904 date system on; any other value or a missing
                // attribute leaves the 1900 system.
                m_date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (x.name() == QLatin1String("sheet")) {
                Sheet s;
                s.name = a.value(QLatin1String("name")).toString();
                for (const auto &attr : a) {
                    // r:id, in whichever relationships namespace the file uses
                    if (attr.name() == QLatin1String("id") && !attr.namespaceUri().isEmpty()) {
                        const auto rel = rels.value(attr.value().toString());
                        // Only worksheet relationships get a part. Other sheet kinds keep an empty
                        // part and are not read.
                        if (rel.first.endsWith(QStringLiteral("/worksheet")))
                            s.part = rel.second;
                    }
                }
                m_sheets.append(s);
            }
        }
        check(x);
    }
    // An item's position in m_strings is the index that a t="s" cell's value refers to.
    void readSharedStrings(const QString &name) {
        QXmlStreamReader x(part(name, true));
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("si"))
                m_strings.append(stringItem(x));
        }
        check(x);
    }
    // Builds m_styles, one entry per <xf> inside <cellXfs> in file order, which is the index a
    // cell's s attribute gives. Custom codes from <numFmt> are collected as they come, so only
    // those read before an <xf> are known to it. <xf> entries outside <cellXfs> are ignored.
    void readStyles(const QString &name) {
        QXmlStreamReader x(part(name, true));
        QHash<int, QString> codes;
        bool inCellXfs = false;
        while (!x.atEnd()) {
            const auto token = x.readNext();
            // The end tag is tested before the start-tag filter below, which would otherwise skip
            // it.
            if (token == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto a = x.attributes();
            if (x.name() == QLatin1String("numFmt")) {
                codes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                             a.value(QLatin1String("formatCode")).toString());
            } else if (x.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // An id with no custom code gets an empty code, which sends shownAs to its
                // built-in table.
                m_styles.append(cells::shownAs(id, codes.value(id)));
            }
        }
        check(x);
    }
    // Gives the text of a cell's value by its t attribute. For example, t="s" with "3" gives
    // shared string 3, t="b" with "1" gives "TRUE", and a number with a Date style gives
    // serialText's date. A shared-string index that is not a valid number in range throws.
    QString valueText(const QString &type, const QString &v, int style) const {
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = v.toInt(&ok);
            if (!ok || i < 0 || i >= m_strings.size())
                throw WorkbookError(unreadable(m_path, damaged()));
            return m_strings[i];
        }
        if (type == QLatin1String("b"))
            return v.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == QLatin1String("str") || type == QLatin1String("e"))
            return v;
        // A style index outside the list is shown as a plain number.
        const cells::Shown shown = style >= 0 && style < m_styles.size() ? m_styles[style] : cells::Shown::Number;
        if (type == QLatin1String("d")) { // an ISO 8601 date, as the strict format writes them
            // The first 19 characters hold the date and the time to the second. The 'T' becomes a
            // space to match serialText, and a Date style keeps only the 10 characters of the
            // date.
            QString t = v.left(19);
            t.replace(QLatin1Char('T'), QLatin1Char(' '));
            return shown == cells::Shown::Date ? t.left(10) : t;
        }
        bool ok = false;
        const double n = v.trimmed().toDouble(&ok);
        // Text that does not parse as a number is returned as it stands.
        if (!ok)
            return v;
        return shown == cells::Shown::Number ? cells::numberText(n) : cells::serialText(n, m_date1904, shown);
    }
    // Tracks the current row and column, since <row r> and <c r> are both optional. A row without
    // r follows the previous one, and a cell without r takes the next column. For example, <row
    // r="3"> followed by a <c> without r is row 2, column 0.
    void readSheet(Sheet &sheet) {
        QXmlStreamReader x(part(sheet.part, true));
        int row = -1, column = -1;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (x.name() == QLatin1String("row")) {
                const auto r = x.attributes().value(QLatin1String("r"));
                // r is 1-based; a value that does not parse gives 0 and so row -1, which is
                // rejected below.
                row = r.isEmpty() ? row + 1 : r.toInt() - 1;
                // Starting each row at -1 lets the first cell without a reference land on column
                // 0.
                column = -1;
                if (row < 0)
                    throw WorkbookError(unreadable(m_path, damaged()));
            } else if (x.name() == QLatin1String("c")) {
                const auto a = x.attributes();
                const auto ref = a.value(QLatin1String("r"));
                if (ref.isEmpty()) {
                    ++column;
                } else {
                    int r = -1;
                    // A reference always sets the column. It overrides the row element's row only
                    // when it carries digits.
                    cellRef(ref, &column, &r);
                    if (r >= 0)
                        row = r;
                }
                if (row < 0 || column < 0)
                    throw WorkbookError(unreadable(m_path, damaged()));
                const QString type = a.value(QLatin1String("t")).toString();
                // A cell without s reads as style 0, the first cell format.
                const int style = a.value(QLatin1String("s")).toInt();
                QString text;
                bool has = false;
                // Walks the child elements of <c> until its end tag, so the next loop turn starts
                // after the cell.
                while (x.readNextStartElement()) {
                    if (x.name() == QLatin1String("v")) {
                        text = valueText(type, x.readElementText(), style);
                        has = true;
                    } else if (x.name() == QLatin1String("is")) {
                        text = stringItem(x);
                        has = true;
                    } else {
                        x.skipCurrentElement(); // the formula: its cached value is in <v>
                    }
                }
                // Empty cells are never stored, so rowCount ends at the last row holding text.
                // Blank rows before it stay as empty rows.
                if (!has || text.isEmpty())
                    continue;
                // Growing the vector fills any skipped rows with empty rows.
                if (sheet.rows.size() <= row)
                    sheet.rows.resize(row + 1);
                Row *current = &sheet.rows[row];
                // Cells come by column; one out of order goes to its place.
                if (current->isEmpty() || current->last().first < column)
                    current->append({column, text});
                else {
                    // For a cell whose column is not past the row's last one, the sorted position
                    // is found. A repeated column takes the later text.
                    auto it = std::lower_bound(current->begin(), current->end(), column,
                                               [](const std::pair<int, QString> &c, int col) { return c.first < col; });
                    if (it != current->end() && it->first == column)
                        it->second = text;
                    else
                        current->insert(it, {column, text});
                }
            }
        }
        check(x);
    }

    QString m_path;
    Zip m_zip;
    bool m_date1904 = false;
    QVector<Sheet> m_sheets;
    QStringList m_strings;
    QVector<cells::Shown> m_styles; // by cell format (the s of a cell)
};

} // namespace

// Picks the reader by the first eight bytes of the file, not by its extension. A zip header
// chooses the .xlsx reader. A file shorter than eight bytes, or with any other start, is rejected.
// The readers' constructors may also throw WorkbookError.
std::unique_ptr<WorkbookReader> openWorkbook(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw WorkbookError(unreadable(path, QStringLiteral("文件不存在或无法打开")));
    const QByteArray head = f.read(8);
    // The file is closed before the chosen reader opens the same path again itself.
    f.close();
    if (head.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1")))
        return std::make_unique<XlsReader>(path);
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")))
        return std::make_unique<XlsxReader>(path);
    throw WorkbookError(unreadable(path, QStringLiteral("它不是Excel工作簿(.xls或.xlsx)")));
}

} // namespace members
