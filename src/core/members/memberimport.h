#pragma once

#include "app/refusal.h"

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

class AppContext;

// Workbooks as the member import reads them, and the import itself.
namespace members {

// A workbook opened for reading: its sheets in order, each a grid of cell texts. Rows and columns
// count from 0 (row 0 is a sheet's first row, column 0 is A).
class WorkbookReader {
public:
    virtual ~WorkbookReader() = default;
    virtual int sheetCount() const = 0;
    virtual QString sheetName(int sheet) const = 0;
    // Rows up to the last one that holds a value (0 for an empty sheet).
    virtual int rowCount(int sheet) = 0;
    // The cell as a person typed it: text as it stands; a number in plain digits ("13800138000",
    // "12", "0.5", never an exponent or a ".0"); a date cell "yyyy-MM-dd" (with " HH:mm:ss" when the
    // format shows a time of day, "HH:mm:ss" alone for a time); a boolean "TRUE" or "FALSE". Empty
    // for an empty cell or one outside the sheet.
    virtual QString cell(int sheet, int row, int column) = 0;
};

// A workbook that cannot be read; text() says why, in words for the operator.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString &text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

// Opens an Excel 97-2003 workbook (.xls, through freexl) or an Excel 2007 one (.xlsx, the zip
// package read with libzip and QXmlStreamReader). The kind is told from the file's first bytes, not
// its name. Throws WorkbookError when the file is absent, of another kind, damaged, protected by a
// password, or one freexl does not read.
std::unique_ptr<WorkbookReader> openWorkbook(const QString &path);

// Cell texts as openWorkbook gives them; public so that they can be checked on their own.
namespace cells {
// A number as the spreadsheet shows it in its general format: whole numbers below 10^15 exactly,
// anything else rounded to 15 significant digits, always without an exponent.
QString numberText(double value);
// How a cell's number format shows its number.
enum class Shown { Number, Date, Time, DateTime };
// By the format's id (the built-in ones, including the East Asian date and time formats) or, when
// code is not empty, by its format code (a date shows y, m or d; a time h or s).
Shown shownAs(int numFmtId, const QString &code);
// A serial day number (days since 1899-12-30, Excel's 1900-02-29 included; since 1904-01-01 in a
// 1904 workbook) as "yyyy-MM-dd", "HH:mm:ss" or both. A negative serial is shown as a number.
QString serialText(double serial, bool date1904, Shown shown);
} // namespace cells

// The columns of a workbook row, A to O, in the order the import maps them.
inline constexpr int kImportColumns = 15;

// Called while the rows are read: rows done of all the data rows of the workbook (header rows not
// counted). Returning false stops the import, which then rolls back.
using ImportProgress = std::function<bool(int done, int total)>;

// Imports the members of a workbook: every sheet in order, its first row a header, rows whose first
// cell is empty or blank skipped; columns A to O are CustomerName, Sex, BirthDay, CustomerID,
// Company, Business, Addr, Telephone, Mobile, Fax, PostalCode, E_Mail, Web, KHAH, BZ; an empty
// birthday is today; CustLX and FSBZ are 0. A text longer than its column holds fails its row.
// Every row in one transaction (joining one already open): a failure rolls all of it back, logs
// (2001, "客户档案导入失败。", "失败") and is refused naming the member of the failing row, or
// saying why the file could not be read. Success logs (2001, "客户档案导入成功。源文件[" file
// "]", "成功") and says "数据导入完成!"; Outcome::value holds the number of members imported.
// Stopped through progress: rolled back, nothing logged, Outcome::declined().
Outcome importMembers(AppContext &ctx, const QString &path, const ImportProgress &progress = {});

} // namespace members
