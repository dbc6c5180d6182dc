#include "members/memberimport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "members/members.h"

#include <QFileInfo>

#include <array>

namespace members {
namespace {

struct ImportColumn {
    const char *param; // the insert's parameter, named after the column
    int maxLength;     // characters the column holds
};

// Columns A to O of a workbook row, with the sizes of CustomerInfo's text columns (Web is a plain
// text column: 255).
constexpr std::array<ImportColumn, kImportColumns> kColumns{{
    {":CustomerName", 40},
    {":Sex", 2},
    {":BirthDay", 20},
    {":CustomerID", 18},
    {":Company", 50},
    {":Business", 20},
    {":Addr", 60},
    {":Telephone", 20},
    {":Mobile", 20},
    {":Fax", 20},
    {":PostalCode", 6},
    {":E_Mail", 50},
    {":Web", 255},
    {":KHAH", 60},
    {":BZ", 200},
}};

const QString kInsert = QStringLiteral(
    "insert into CustomerInfo(CustomerName,Sex,BirthDay,CustomerID,Company,Business,Addr,Telephone,Mobile,Fax,"
    "PostalCode,E_Mail,Web,KHAH,CustLX,FSBZ,BZ) values(:CustomerName,:Sex,:BirthDay,:CustomerID,:Company,:Business,"
    ":Addr,:Telephone,:Mobile,:Fax,:PostalCode,:E_Mail,:Web,:KHAH,:CustLX,:FSBZ,:BZ)");

// Characters as a person counts them: a character outside the basic plane is one, not two.
qsizetype characters(const QString &s) {
    qsizetype n = s.size();
    for (const QChar c : s)
        if (c.isLowSurrogate())
            --n;
    return n;
}

// A row that does not fit its columns; the import fails on it like on a row the database refuses.
struct RowTooLong {};

// How often the caller hears of the rows done: often enough to follow, rarely enough not to cost.
constexpr int kProgressStep = 250;

} // namespace

Outcome importMembers(AppContext &ctx, const QString &path, const ImportProgress &progress) {
    Database &db = ctx.database();
    const auto failed = [&ctx](const QString &text) {
        ctx.WriteOpLog(kPurview, oplog::kFailure, QStringLiteral("客户档案导入失败。"));
        return Outcome::refuse(text, {}, Prompts::Icon::Error);
    };

    std::unique_ptr<WorkbookReader> book;
    int total = 0;
    try {
        book = openWorkbook(path);
        for (int s = 0; s < book->sheetCount(); ++s)
            total += std::max(0, book->rowCount(s) - 1);
    } catch (const WorkbookError &e) {
        return failed(e.text() + QStringLiteral(",数据导入失败!"));
    }

    const QString today = ctx.clock->now().date().toString(QStringLiteral("yyyy-MM-dd"));
    QString name;       // of the row being read: a failure names it
    QString unreadable; // why the workbook failed half-way, when it did
    int done = 0, imported = 0;
    bool stopped = false, failedRow = false;
    {
        Transaction tx(db); // rolls everything back unless committed below
        try {
            Statement insert = db.prepare(kInsert);
            for (int s = 0; s < book->sheetCount() && !stopped; ++s) {
                const int rows = book->rowCount(s);
                for (int r = 1; r < rows; ++r) { // row 0 is the header
                    if (progress && done % kProgressStep == 0 && !progress(done, total)) {
                        stopped = true;
                        break;
                    }
                    ++done;
                    name = book->cell(s, r, 0);
                    if (name.trimmed().isEmpty())
                        continue;
                    for (int c = 0; c < kImportColumns; ++c) {
                        QString v = c == 0 ? name : book->cell(s, r, c);
                        if (characters(v) > kColumns[c].maxLength)
                            throw RowTooLong{};
                        if (c == 2 && v.isEmpty())
                            v = today;
                        insert.bind(QLatin1String(kColumns[c].param), v);
                    }
                    insert.bind(QStringLiteral(":CustLX"), 0);
                    insert.bind(QStringLiteral(":FSBZ"), 0);
                    insert.exec();
                    insert.reset();
                    ++imported;
                }
            }
            if (!stopped && progress && !progress(done, total))
                stopped = true;
            if (!stopped) {
                ctx.WriteOpLog(kPurview, oplog::kSuccess,
                               QStringLiteral("客户档案导入成功。源文件[%1]").arg(QFileInfo(path).fileName()));
                tx.commit();
            }
        } catch (const DbError &) {
            failedRow = true;
        } catch (const RowTooLong &) {
            failedRow = true;
        } catch (const WorkbookError &e) {
            unreadable = e.text();
        }
    }
    // The failure is logged after the rollback, so that the log row stays.
    if (!unreadable.isEmpty())
        return failed(unreadable + QStringLiteral(",数据导入失败!"));
    if (failedRow)
        return failed(QStringLiteral("客户<%1>所在的数据行格式不正确,数据导入失败!").arg(name));
    if (stopped)
        return Outcome::declined();
    Outcome o = Outcome::success(QStringLiteral("数据导入完成!"));
    o.value = QString::number(imported);
    return o;
}

} // namespace members
