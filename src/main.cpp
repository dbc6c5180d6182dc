// Start-up: application folder, data module, login, main window.
#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "app/dbcopy.h"
#include "app/errorlog.h"
#include "app/uK_YHDL.h"
#include "app/uTarvelxyMain.h"
#include "common/guardedapp.h"
#include "common/qtprompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QScreen>
#include <QTextStream>
#include <QTranslator>

#include <cstring>

namespace {
struct Options {
    QString folder;
    bool copyToServer = false;
};

Options options(const QApplication &app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarvel洗浴管理软件"));
    parser.addHelpOption();
    QCommandLineOption home(QStringLiteral("home"), QStringLiteral("数据与设置所在的文件夹"), QStringLiteral("DIR"));
    parser.addOption(home);
    QCommandLineOption copy(QStringLiteral("copy-to-postgres"),
                            QStringLiteral("把本机数据库文件复制到 config.ini 指定的 PostgreSQL 空数据库，然后退出"));
    parser.addOption(copy);
    parser.process(app);
    const QString dir = parser.isSet(home) ? parser.value(home) : QCoreApplication::applicationDirPath();
    return {QDir(dir).absolutePath(), parser.isSet(copy)};
}

// One transaction on the server: everything or nothing is copied.
int copyToServer(AppContext &ctx) {
    QTextStream out(stdout);
    try {
        const QStringList report = dbcopy::copyFileToServer(ctx, [&out](const QString &table, int done, int total) {
            if (!table.isEmpty())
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
    // The copy to a server is a console job: it must run over a terminal without a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--copy-to-postgres") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvel洗浴管理软件"));

    QTranslator qtbase;
    if (qtbase.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSize(10);
    QApplication::setFont(font);
    QFile qss(QStringLiteral(":/style.qss"));
    if (qss.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromUtf8(qss.readAll()));

    datamodule::takePasswordFromEnvironment();
    const Options opts = options(app);
    SystemClock clock;
    QtPrompts prompts;
    errorlog::setFolder(opts.folder);
    app.setPrompts(&prompts);
    AppContext ctx(opts.folder, clock, prompts);
    if (opts.copyToServer)
        return copyToServer(ctx);
    try {
        datamodule::open(ctx);
    } catch (const DbError &e) {
        prompts.message(QStringLiteral("错误"), Prompts::Icon::Error, e.text());
        return 2;
    }

    int rc = 0;
    if (ShowLogin(ctx)) {
        TfrmTarvelxyMain main(ctx);
        // Without a window manager a frameless window is not maximised: size it to the screen first.
        main.setGeometry(main.screen()->availableGeometry());
        main.showMaximized();
        rc = QApplication::exec();
    }
    datamodule::close(ctx);
    return rc;
}
