// tarvel_benchimport: times the member import of a workbook of 50,000 members on a generated
// database. The workbook is written here with libxlsxwriter (shared strings, mobile numbers typed
// as numbers, birthdays as date cells, one in fifty left empty); --workbook times a given one
// instead (an .xls, say), or names where the generated one is kept when it is not there yet.
// Every run's members are deleted again, untimed, but the file is still changed (its log rows
// stay): run it on a copy. Wall time and this process's CPU time are both shown, as other work on
// the machine stretches the first.
//
//   tarvel_benchimport --home DIR [--runs 5] [--rows 50000] [--workbook FILE]
#include "benchsupport.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "members/memberimport.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {
// Takes the vector by value so sorting leaves the caller's samples in run order. An even count
// averages the two middle values: {3, 1, 4, 2} sorts to 1 2 3 4 and gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median, min and max all read ms, so it needs at least one sample, meaning at least one run.
void report(const char *what, const std::vector<double> &ms) {
    std::printf("  %-44s median %9s  min %9s  max %9s ms\n", what, qPrintable(bench::num(median(ms))),
                qPrintable(bench::num(*std::min_element(ms.begin(), ms.end()))),
                qPrintable(bench::num(*std::max_element(ms.begin(), ms.end()))));
}

// CLOCK_PROCESS_CPUTIME_ID counts every thread of this process, so CPU time spent on other threads
// during the import is counted too. For example, 2 s and 500000000 ns give 2500 ms.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Wall time of fn into wall, CPU time of this process into cpu.
void timed(std::vector<double> &wall, std::vector<double> &cpu, const std::function<void()> &fn) {
    // Sampled on both sides of the wall-time call, so both figures cover the same stretch of work.
    const double c0 = cpuMs();
    wall.push_back(bench::elapsedMs(fn));
    cpu.push_back(cpuMs() - c0);
}

// The columns of the import, A to O, filled the way a centre's member list looks.
bool writeWorkbook(const QString &path, int rows) {
    // Converts the path to the local 8-bit encoding for the C API. The QByteArray must outlive
    // workbook_new's use of constData().
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *wb = workbook_new(file.constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "会员");
    // Cells written with this number format are stored as date cells rather than plain numbers.
    lxw_format *date = workbook_add_format(wb);
    format_set_num_format(date, "yyyy-mm-dd");
    const char *header[] = {"会员姓名", "性别", "出生日期", "证件号码", "工作单位", "职务", "地址", "电话",
                            "手机",     "传真", "邮编",     "E-mail",   "网址",     "爱好", "备注"};
    // Fifteen headers, columns A (0) through O (14).
    for (lxw_col_t c = 0; c < 15; ++c)
        worksheet_write_string(ws, 0, c, header[c], nullptr);
    const char *surnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周"};
    for (int i = 1; i <= rows; ++i) {
        const auto r = static_cast<lxw_row_t>(i);
        // The surname cycles with i % 10, so i = 12 gives 张会员12.
        const QByteArray name = (QString::fromUtf8(surnames[i % 10]) + QStringLiteral("会员%1").arg(i)).toUtf8();
        worksheet_write_string(ws, r, 0, name.constData(), nullptr);
        worksheet_write_string(ws, r, 1, i % 2 ? "男" : "女", nullptr);
        // Rows 50, 100, 150 and so on get no birthday, leaving one cell in fifty empty.
        if (i % 50 != 0) {
            // The year runs 1960..2004, the month 1..12 and the day 1..28, so every date exists in
            // every month. For example, i = 1 gives 1961-02-02.
            lxw_datetime d = {1960 + i % 45, 1 + i % 12, 1 + i % 28, 0, 0, 0};
            worksheet_write_datetime(ws, r, 2, &d, date);
        }
        // i is zero-padded to 8 digits, so i = 7 gives 110101199000000007. It is written as a
        // string, so the 18 digits are stored as text.
        const QByteArray id = QStringLiteral("1101011990%1").arg(i, 8, 10, QLatin1Char('0')).toUtf8();
        worksheet_write_string(ws, r, 3, id.constData(), nullptr);
        // Every third row (i % 3 == 0) gets an empty string. Columns 5, 9, 12 and 14 are never
        // written and stay blank.
        worksheet_write_string(ws, r, 4, i % 3 ? "某某有限公司" : "", nullptr);
        worksheet_write_string(ws, r, 6, "北京市东城区某某街道", nullptr);
        // For example, i = 42 gives 010-60000042.
        const QByteArray tel = QStringLiteral("010-6%1").arg(i, 7, 10, QLatin1Char('0')).toUtf8();
        worksheet_write_string(ws, r, 7, tel.constData(), nullptr);
        // The mobile number is a numeric cell; 13800000000 + i is exact in a double.
        worksheet_write_number(ws, r, 8, 13800000000.0 + i, nullptr);
        // The postcode stays within 100000..100899.
        worksheet_write_number(ws, r, 10, 100000 + i % 900, nullptr);
        const QByteArray mail = QStringLiteral("m%1@example.com").arg(i).toUtf8();
        worksheet_write_string(ws, r, 11, mail.constData(), nullptr);
        worksheet_write_string(ws, r, 13, i % 4 ? "游泳" : "桑拿", nullptr);
    }
    // The file is only written out at close, so write failures surface here. Close also frees wb.
    return workbook_close(wb) == LXW_NO_ERROR;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Line buffering makes each printed line appear at once, even when stdout is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QStringList args = QCoreApplication::arguments();
    const QString home = bench::homeOption(args, "tarvel_benchimport --home DIR [--runs 5] [--rows 50000] "
                                                 "[--workbook FILE]   (changes the file: use a copy)");
    // Exit code 2 marks a usage or setup problem, while 1 marks a failed run.
    if (home.isEmpty())
        return 2;
    const int runs = bench::countOption(args, QStringLiteral("runs"), 5);
    const int rows = bench::countOption(args, QStringLiteral("rows"), 50000);
    const QString file = bench::databaseFile(home);
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "no database at %s\n", qPrintable(file));
        return 2;
    }
    QTemporaryDir tmp;
    QString workbook = bench::option(args, QStringLiteral("workbook"));
    // With no --workbook, the file goes in the temporary folder. A given path that does not exist
    // yet is generated there and kept.
    if (workbook.isEmpty() || !QFileInfo::exists(workbook)) {
        if (workbook.isEmpty())
            workbook = tmp.filePath(QStringLiteral("members.xlsx"));
        // A failed write is signalled by clearing the path inside the timed lambda and is checked
        // once timing ends.
        const double ms = bench::elapsedMs([&] {
            if (!writeWorkbook(workbook, rows))
                workbook.clear();
        });
        if (workbook.isEmpty()) {
            std::fprintf(stderr, "the workbook could not be written\n");
            return 1;
        }
        std::printf("workbook: %d members written with libxlsxwriter in %.0f ms (%.1f MiB)\n", rows, ms,
                    static_cast<double>(QFileInfo(workbook).size()) / 1048576.0);
    }
    try {
        SystemClock clock;
        bench::SilentPrompts prompts;
        AppContext ctx(home, clock, prompts);
        ctx.db = Database::open(file, datamodule::databasePassword(home));
        // Migrating can change the file's schema before anything is imported.
        schema::migrate(*ctx.db);
        ctx.operatorId = QStringLiteral("admin");
        Database &db = ctx.database();
        const qint64 before = db.scalar(QStringLiteral("select count(*) from CustomerInfo")).toLongLong();
        // Members the import adds are removed later by CustID above this value. An empty table
        // gives a null max, read as 0.
        const qint64 lastId = db.scalar(QStringLiteral("select max(CustID) from CustomerInfo")).toLongLong();
        std::printf("tarvel_benchimport: %s (%.1f MiB), %lld members, workbook %s, load %s\n\n", qPrintable(file),
                    static_cast<double>(QFileInfo(file).size()) / 1048576.0, before,
                    qPrintable(QFileInfo(workbook).fileName()), qPrintable(bench::loadAverage()));

        std::vector<double> read, import, readCpu, importCpu;
        int imported = 0, progressCalls = 0;
        for (int i = 0; i < runs; ++i) {
            // Opening the workbook and asking each sheet's row count times the parse alone, apart
            // from the inserts.
            timed(read, readCpu, [&] {
                const auto book = members::openWorkbook(workbook);
                for (int s = 0; s < book->sheetCount(); ++s)
                    (void)book->rowCount(s);
            });
            // Reset each run, so the printed count belongs to the last run.
            progressCalls = 0;
            Outcome o;
            timed(import, importCpu, [&] {
                // The callback answers true every time and only counts how often it is called.
                o = members::importMembers(ctx, workbook, [&](int, int) {
                    ++progressCalls;
                    return true;
                });
            });
            if (!o.ok) {
                std::fprintf(stderr, "import refused: %s\n", qPrintable(o.message));
                return 1;
            }
            // The last run's imported count is what gets printed.
            imported = o.value.toInt();
            // Back to the members the file had, untimed.
            Transaction tx(db);
            db.exec(QStringLiteral("delete from CustomerInfo where CustID>:last"), {{QStringLiteral(":last"), lastId}});
            tx.commit();
        }
        // Peak RSS covers the whole process, including workbook generation.
        std::printf("%d runs, %d members imported per run (%d progress calls), peak RSS %lld MiB\n", runs, imported,
                    progressCalls, bench::peakResidentKiB() / 1024);
        report("open and read the workbook, wall", read);
        report("open and read the workbook, CPU", readCpu);
        report("importMembers (read, insert, commit), wall", import);
        report("importMembers (read, insert, commit), CPU", importCpu);
        // Closing inside the try lets a database error raised by close reach the handler below.
        datamodule::close(ctx);
    } catch (const DbError &e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.text()));
        return 1;
    } catch (const members::WorkbookError &e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
