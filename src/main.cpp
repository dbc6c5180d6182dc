// Start-up: --help and --version on the console; else application folder, data module, login, main window.
#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datalocation.h"
#include "app/datamodule.h"
#include "app/dbcopy.h"
#include "app/errorlog.h"
#include "app/uK_YHDL.h"
#include "app/uTarvelxyMain.h"
#include "common/guardedapp.h"
#include "common/qtprompts.h"
#include "reports/daysummary.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>
#include <QTranslator>

#include <cstring>

namespace {
// Options carries what the command line chose for the windowed start; home stays empty when --home
// is not given.
struct Options {
    QString home; // --home as typed
    // When set, main runs the copy and returns before the data module is opened or anyone logs in.
    bool copyToServer = false;
};

// One parser for the console and the windowed start, so --help lists what the program accepts.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption home{QStringLiteral("home"), QStringLiteral("数据与设置所在的文件夹"), QStringLiteral("DIR")};
    QCommandLineOption copy{QStringLiteral("copy-to-postgres"),
                            QStringLiteral("把本机数据库文件复制到 config.ini 指定的 PostgreSQL 空数据库，然后退出")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("显示本说明，然后退出")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("显示版本，然后退出")};

    // All four options are registered as ordinary options, so the same set is accepted on the
    // console and in the windowed start, and --help prints helpText's folder rules as well as the
    // option list.
    Parser() {
        parser.setApplicationDescription(QStringLiteral("Tarvel洗浴管理软件"));
        parser.addOptions({home, copy, help, version});
    }
    // value() returns an empty string when --home is absent, and folders() passes that on as the
    // home option.
    Options options() const { return {parser.value(home), parser.isSet(copy)}; }
};

// --help and --version print and leave without a display, a window or the database.
bool wantsConsoleOnly(int argc, char *argv[]) {
    // Scanning starts at index 1 to skip the program path and stops at "--", so anything after it
    // is never read as an option. Only exact spellings match here; a combined form such as "-hv"
    // falls through to the windowed start.
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (std::strcmp(a, "--") == 0)
            break;
        for (const char *name : {"-h", "--help", "-v", "--version"})
            if (std::strcmp(a, name) == 0)
                return true;
    }
    // False sends main on to build the GUI application.
    return false;
}

// canonicalFilePath is empty for a path that does not exist, so the path is kept as typed and can
// still be compared by its text.
QString canonicalOrSelf(const QString &path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

// Needs the application object (the executable's folder).
datalocation::Folders folders(const Options &opts) {
    datalocation::Inputs in;
    in.executableFolder = canonicalOrSelf(QCoreApplication::applicationDirPath());
    in.installedBinFolder = canonicalOrSelf(QStringLiteral(TARVEL_INSTALL_BINDIR));
    in.installedDataFolder = QStringLiteral(TARVEL_INSTALL_DATADIR);
    in.homeOption = opts.home;
    in.systemConfig = QStringLiteral(TARVEL_SYSTEM_CONFIG);
    // The user's data folder under this program's short name (~/.local/share/tarvel), not the
    // display name the windows show.
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // writableLocation may return an empty string; then no user data folder is offered and
    // datalocation::resolve decides without one.
    if (!generic.isEmpty())
        in.userDataFolder = QDir(generic).filePath(QStringLiteral("tarvel"));
    return datalocation::resolve(in);
}

// The parser's own help is followed by the folder rules, and the "本次运行" line is filled with either
// the folder chosen for this run plus its source, or the refusal text.
QString helpText(const QCommandLineParser &parser, const datalocation::Folders &f) {
    QString where;
    switch (f.source) {
    case datalocation::Source::BuildTree:
        where = QStringLiteral("程序所在的文件夹");
        break;
    case datalocation::Source::HomeOption:
        where = QStringLiteral("--home 指定");
        break;
    case datalocation::Source::SystemSetting:
        where = QStringLiteral("系统设置 %1").arg(QStringLiteral(TARVEL_SYSTEM_CONFIG));
        break;
    case datalocation::Source::UserFolder:
        where = QStringLiteral("当前用户的数据文件夹");
        break;
    }
    // A refusal replaces the folder line outright, so a run that would refuse to start explains
    // why in its help.
    const QString now =
        f.refusal.isEmpty() ? QStringLiteral("%1 (%2)").arg(QDir::toNativeSeparators(f.home), where) : f.refusal;
    return parser.helpText() +
           QStringLiteral(R"(
数据文件夹 (data/ 数据库, config.ini, backup/, help/, error.log):
  给了 --home DIR 时: DIR
  从构建目录运行时: 程序所在的文件夹
  安装为 %1/tarvel 时: %2 中 [Paths] Home= 指定的文件夹 (多个账户共用一台电脑),
      否则当前用户的 $XDG_DATA_HOME/tarvel (通常 ~/.local/share/tarvel)
  本次运行: %3

环境变量:
  TARVEL_DB_PASSWORD   数据库密码, 优先于 config.ini 的 [Database] Password=; 读取后即从环境中删除
  TARVEL_PG_BIN        PostgreSQL 客户端程序 (pg_dump, pg_restore) 所在的文件夹
  XDG_DATA_HOME        用户数据文件夹的上级 (安装后未给 --home 且无系统设置时)
)")
               .arg(QStringLiteral(TARVEL_INSTALL_BINDIR), QStringLiteral(TARVEL_SYSTEM_CONFIG), now);
}

// Only a QCoreApplication is built, so --help and --version work with no display. Exit code 2
// means the arguments did not parse and 0 means success. --version is checked first, so "-h -v"
// prints only the version.
int console(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
    Parser p;
    QTextStream out(stdout);
    // parse() is used rather than process(), so a bad option becomes exit code 2 here instead of
    // ending inside the parser.
    if (!p.parser.parse(QCoreApplication::arguments())) {
        QTextStream(stderr) << p.parser.errorText() << Qt::endl;
        return 2;
    }
    if (p.parser.isSet(p.version)) {
        out << QStringLiteral("tarvel %1").arg(QStringLiteral(TARVEL_VERSION)) << Qt::endl;
        return 0;
    }
    // folders() needs the application object, which exists at this point, so the help can show the
    // folder that would really be used.
    out << helpText(p.parser, folders(p.options())) << Qt::flush;
    return 0;
}

// One transaction on the server: everything or nothing is copied.
int copyToServer(AppContext &ctx) {
    QTextStream out(stdout);
    try {
        // An empty table name prints nothing. The day-summary table reports its progress in days
        // as done/total. Any other table shows done+1 as a 1-based position, so done 0 with total
        // 12 prints "[1/12] table".
        const QStringList report = dbcopy::copyFileToServer(ctx, [&out](const QString &table, int done, int total) {
            if (table == QStringLiteral("每日营业汇总"))
                out << QStringLiteral("%1: %2/%3 天").arg(table).arg(done).arg(total) << Qt::endl;
            else if (!table.isEmpty())
                out << QStringLiteral("[%1/%2] %3").arg(done + 1).arg(total).arg(table) << Qt::endl;
        });
        for (const QString &line : report)
            out << line << Qt::endl;
        out << QStringLiteral("复制完成，行数与金额合计已核对。") << Qt::endl;
        return 0;
    } catch (const DbError &e) {
        QTextStream(stderr) << QStringLiteral("复制失败，服务器上的数据库未作改动: ") << e.text() << Qt::endl;
        return 2;
    }
}
} // namespace

int main(int argc, char *argv[]) {
    // This is checked before any GUI application exists, so help and version never need a display.
    if (wantsConsoleOnly(argc, argv))
        return console(argc, argv);
    // The copy to a server is a console job: it must run over a terminal without a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--copy-to-postgres") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    // QT_QPA_PLATFORM has to be set before this object is constructed to take effect, and a value
    // the user already set is kept.
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvel洗浴管理软件"));

    // The translator must stay installed until exec returns; it is a local variable of main, so it
    // does.
    QTranslator qtbase;
    if (qtbase.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(10);
    QApplication::setFont(font);
    // If the style sheet resource cannot be opened, the program starts with Qt's default look and
    // reports nothing.
    QFile qss(QStringLiteral(":/style.qss"));
    if (qss.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(qss.readAll()));

    // This runs before the arguments are processed and before any database connection exists.
    datamodule::takePasswordFromEnvironment();
    Parser p;
    // Unlike console(), process() handles a parse error by itself and ends the program.
    p.parser.process(app);
    const Options opts = p.options();
    SystemClock clock;
    QtPrompts prompts;
    app.setPrompts(&prompts);
    const datalocation::Folders where = folders(opts);
    // A refused folder is reported and the run ends with 2 before any folder is created or the
    // error log is pointed anywhere.
    if (!where.refusal.isEmpty()) {
        prompts.message(QStringLiteral("错误"), Prompts::Icon::Error, where.refusal);
        return 2;
    }
    errorlog::setFolder(where.home);
    // mkpath also succeeds when the folder already exists; only a failure to create it stops the
    // run.
    if (!QDir().mkpath(where.home)) {
        prompts.message(QStringLiteral("错误"), Prompts::Icon::Error,
                        QStringLiteral("无法创建数据文件夹 ") + QDir::toNativeSeparators(where.home));
        return 2;
    }
    // ctx keeps references to clock and prompts. Both are declared earlier in main, so they
    // outlive it.
    AppContext ctx(where.home, clock, prompts);
    ctx.resourceDir = where.resources;
    // The copy returns here, so datamodule::open and datamodule::close are never called on this
    // path.
    if (opts.copyToServer)
        return copyToServer(ctx);
    try {
        datamodule::open(ctx);
    } catch (const DbError &e) {
        prompts.message(QStringLiteral("错误"), Prompts::Icon::Error, e.text());
        return 2;
    }

    // rc stays 0 when the login dialog is closed without logging in, and the database is still
    // closed below.
    int rc = 0;
    if (ShowLogin(ctx)) {
        TfrmTarvelxyMain main(ctx);
        // Without a window manager a frameless window is not maximised: size it to the screen first.
        main.setGeometry(main.screen()->availableGeometry());
        main.showMaximized();
        // Past days' report sums are brought up to date on a connection and thread of their own.
        daysummary::Keeper keeper(ctx);
        keeper.start();
        rc = QApplication::exec();
    }
    // This runs after the window and the keeper have left scope.
    datamodule::close(ctx);
    return rc;
}
