// Start-up: application folder, data module, login, main window.
#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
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
#include <QTranslator>

namespace {
QString appFolder(const QApplication &app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tarvel洗浴管理软件"));
    parser.addHelpOption();
    QCommandLineOption home(QStringLiteral("home"), QStringLiteral("数据与设置所在的文件夹"), QStringLiteral("DIR"));
    parser.addOption(home);
    parser.process(app);
    const QString dir = parser.isSet(home) ? parser.value(home) : QCoreApplication::applicationDirPath();
    return QDir(dir).absolutePath();
}
} // namespace

int main(int argc, char *argv[]) {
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
    const QString folder = appFolder(app);
    SystemClock clock;
    QtPrompts prompts;
    errorlog::setFolder(folder);
    app.setPrompts(&prompts);
    AppContext ctx(folder, clock, prompts);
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
