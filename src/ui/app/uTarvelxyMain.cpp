// The main window: top bar, working area for the front desk or back office, help and about.
#include "app/uTarvelxyMain.h"

#include "app/appcontext.h"
#include "app/clock.h"
#include "app/database.h"
#include "app/datamodule.h"
#include "app/errorlog.h"
#include "app/prompts.h"
#include "app/uM_MHTSZ.h"
#include "app/uM_MQTXF.h"
#include "common/forms.h"
#include "common/longjob.h"
#include "common/modal.h"
#include "common/outcomeview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedLayout>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace {
// Shown in the bottom panel. The about dialog spells its version out in its own strings, so
// changing it here leaves those as they are.
const QString kVersion = QStringLiteral("版本 V3.5.0");

// Draws into a transparent w×h pixmap: a filled circle in the left h×h square with one glyph
// centred in it, then text in the width left over after a 10 px gap. For logo(260, 72): circle 68
// px, glyph 36 px, text 28 px high (72*2/5 truncates 28.8), text box from x=82, 168 px wide.
QPixmap logo(int w, int h) {
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1F, 0x6F, 0xB2));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, h - 4, h - 4));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("WenQuanYi Micro Hei"));
    f.setPixelSize(h / 2);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, h, h), Qt::AlignCenter, QStringLiteral("浴"));
    p.setPen(QColor(0x1F, 0x3A, 0x5F));
    f.setPixelSize(h * 2 / 5);
    p.setFont(f);
    p.drawText(QRect(h + 10, 0, w - h - 10, h), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Tarvel"));
    return pm;
}
} // namespace

// Builds the top, working and bottom panels, the help menu and both timers. Only then does it load
// permissions and show the page, because showForOperator uses m_switch, m_placeholder and
// m_operator, which must exist by then.
TfrmTarvelxyMain::TfrmTarvelxyMain(AppContext &ctx, QWidget *parent) : QMainWindow(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmTarvelxyMain"));
    setWindowTitle(QStringLiteral("Tarvel洗浴管理系统单机版"));
    setWindowFlag(Qt::FramelessWindowHint);
    registerAllTiles(m_tiles);

    auto *central = new QWidget(this);
    setCentralWidget(central);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Top panel: title, minimise, close.
    m_top = new QWidget(central);
    m_top->setObjectName(QStringLiteral("pnltop"));
    m_top->setFixedHeight(56);
    auto *top = new QHBoxLayout(m_top);
    top->setContentsMargins(16, 0, 12, 0);
    auto *title = new QLabel(QStringLiteral("Tarvel洗浴管理系统单机版"), m_top);
    title->setObjectName(QStringLiteral("lblTitle"));
    top->addWidget(title);
    top->addStretch();
    auto *minimise = forms::button(QStringLiteral("最小化"), QStringLiteral("imgMin"), m_top);
    auto *close = forms::button(QStringLiteral("关闭"), QStringLiteral("imgClose"), m_top);
    minimise->setProperty("flat", true);
    close->setProperty("flat", true);
    connect(minimise, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    top->addWidget(minimise);
    top->addWidget(close);
    v->addWidget(m_top);

    // Working panel.
    m_client = new QWidget(central);
    m_client->setObjectName(QStringLiteral("pnlclient"));
    auto *stack = new QStackedLayout(m_client);
    // StackAll keeps every page visible and only raises the current one, so the Show methods hide
    // the other page and raise their own.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_placeholder = new QLabel(QStringLiteral("用户登录操作区"), m_client);
    m_placeholder->setObjectName(QStringLiteral("lblWorkArea"));
    m_placeholder->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_placeholder);
    v->addWidget(m_client, 1);

    // Bottom panel: version, operator, help.
    auto *bottom = new QWidget(central);
    bottom->setObjectName(QStringLiteral("pnlbottom"));
    bottom->setFixedHeight(30);
    auto *bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(12, 0, 12, 0);
    auto *version = new QLabel(kVersion, bottom);
    version->setObjectName(QStringLiteral("lblVersion"));
    m_operator = new QLabel(bottom);
    m_operator->setObjectName(QStringLiteral("lblczy"));
    auto *help = new QToolButton(bottom);
    help->setObjectName(QStringLiteral("imgHelp"));
    help->setText(QStringLiteral("帮助"));
    help->setAccessibleName(QStringLiteral("帮助"));
    help->setAutoRaise(true);
    bl->addWidget(version);
    bl->addSpacing(30);
    bl->addWidget(m_operator);
    bl->addStretch();
    bl->addWidget(help);
    v->addWidget(bottom);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    auto *helpAct = m_menu->addAction(QStringLiteral("系统帮助  F1"), this, &TfrmTarvelxyMain::showHelp);
    helpAct->setObjectName(QStringLiteral("mnuHelp"));
    auto *aboutAct = m_menu->addAction(QStringLiteral("关于Tarvel  F3"), this, &TfrmTarvelxyMain::showAbout);
    aboutAct->setObjectName(QStringLiteral("mnuAbout"));
    // Starts with the to-back-office caption; showForOperator hides it or recaptions it for the
    // operator.
    m_switch = m_menu->addAction(navigation::kToBackOffice, this, &TfrmTarvelxyMain::switchMode);
    m_switch->setObjectName(QStringLiteral("mnuQHT"));
    // The help button opens this menu at the mouse pointer. The F1 and F3 in the captions are
    // handled by keyPressEvent, not by the actions.
    connect(help, &QToolButton::clicked, this, [this] { m_menu->popup(QCursor::pos()); });

    auto *timer1 = new QTimer(this);
    timer1->setObjectName(QStringLiteral("Timer1"));
    connect(timer1, &QTimer::timeout, this, &TfrmTarvelxyMain::publishClientArea);
    // Every second, so the published client area follows moves and resizes.
    timer1->start(1000);
    auto *timer2 = new QTimer(this);
    timer2->setObjectName(QStringLiteral("Timer2"));
    connect(timer2, &QTimer::timeout, this, &TfrmTarvelxyMain::keepAlive);
    // Every 300000 ms, i.e. five minutes.
    timer2->start(300000);

    m_ctx.LoadPermissions();
    showForOperator();
}

void TfrmTarvelxyMain::showForOperator() {
    // The decision gives the operator's starting mode and whether the switch entry is offered,
    // with its caption.
    const navigation::Decision d = navigation::decide(m_ctx.user);
    m_mode = d.mode;
    m_switch->setVisible(d.showSwitch);
    if (d.showSwitch)
        m_switch->setText(d.switchCaption);
    if (d.mode == navigation::FrontDesk) {
        ShowFrontDesk();
    } else if (d.mode == navigation::BackOffice) {
        ShowBackOffice();
    } else {
        // No rights: an empty working area, and no page of anyone before.
        dropPages();
        m_placeholder->show();
    }
    // Refreshed on each call, so after a relogin the bottom panel names the new operator.
    m_operator->setText(QStringLiteral("当前用户:") + m_ctx.operatorName);
}

void TfrmTarvelxyMain::ShowFrontDesk() {
    // A new board is built on each call. Deleting a null pointer does nothing, so the first call
    // needs no check.
    delete m_front;
    m_front = new TfrmM_MQTXF(m_ctx, m_client);
    // Queued, so relogged and endWithoutQuestion run from the event loop after the board's
    // emitting code has returned. relogged deletes the board through dropPages.
    connect(m_front, &TfrmM_MQTXF::operatorChanged, this, &TfrmTarvelxyMain::relogged, Qt::QueuedConnection);
    connect(m_front, &TfrmM_MQTXF::loginAbandoned, this, &TfrmTarvelxyMain::endWithoutQuestion, Qt::QueuedConnection);
    m_client->layout()->addWidget(m_front);
    // Rights are applied before the board is first shown.
    m_front->ApplyPermissions();
    if (m_back)
        m_back->hide();
    m_placeholder->hide();
    m_front->show();
    m_front->raise();
    // The quick-open field of the board gets the keyboard focus.
    m_front->quickOpen()->setFocus();
}

void TfrmTarvelxyMain::ShowBackOffice() {
    delete m_back;
    m_back = new TfrmM_MHTSZ(m_ctx, m_tiles, m_client);
    m_client->layout()->addWidget(m_back);
    m_back->ApplyPermissions();
    // The board stays behind the page, hidden: a hidden window takes no shortcut (Alt+Z).
    if (m_front)
        m_front->hide();
    m_placeholder->hide();
    m_back->show();
    m_back->raise();
    // The back office always opens on its first page.
    m_back->pages()->setCurrentIndex(0);
}

// The direction follows the entry's current caption, which the method flips after each switch.
// m_mode changes only when accessMask is 3; otherwise only the visible page changes.
void TfrmTarvelxyMain::switchMode() {
    // Only offered to an operator with rights on both sides.
    if (!m_switch->isVisible())
        return;
    if (m_switch->text() == navigation::kToBackOffice) {
        if (m_ctx.user.accessMask == 3)
            m_mode = navigation::BackOffice;
        ShowBackOffice();
        m_switch->setText(navigation::kToFrontDesk);
    } else {
        if (m_ctx.user.accessMask == 3)
            m_mode = navigation::FrontDesk;
        ShowFrontDesk();
        m_switch->setText(navigation::kToBackOffice);
    }
}

void TfrmTarvelxyMain::publishClientArea() {
    const QPoint origin = m_client->mapToGlobal(QPoint(0, 0));
    // The left edge, width and height come from the working panel. The top edge is the window's
    // top plus the top panel's height, with one extra pixel of height. Example: window top 100,
    // panel 56 gives a top of 156.
    m_ctx.clientArea = QRect(origin.x(), geometry().top() + m_top->height(), m_client->width(), m_client->height() + 1);
}

// Skipped while a long job runs, or while the SMS session lacks a login, a gateway or a nonzero
// handle.
void TfrmTarvelxyMain::keepAlive() {
    if (longjob::running())
        return; // the next turn
    if (!m_ctx.sms.loggedIn || !m_ctx.gateway || m_ctx.sms.handle == 0)
        return;
    const QDateTime now = m_ctx.clock->now();
    // secsTo / 60 counts whole minutes: 359 s gives 5 and is skipped, 360 s gives 6 and goes on.
    // With a five-minute timer, a keep-alive sent at t0 is skipped at t0+300 s and repeated at
    // t0+600 s. The running flag stops a second request from overlapping one still pending.
    if (m_keepAliveRunning || m_ctx.sms.lastKeepAlive.secsTo(now) / 60 <= 5)
        return;
    // The gateway answers on its own thread; the window goes on meanwhile.
    m_keepAliveRunning = true;
    m_ctx.gateway->keepAliveAsync(m_ctx.sms.handle, this, [this, now](int result) {
        m_keepAliveRunning = false;
        // The time stored is when the request was made. A failed answer leaves the old time, so
        // the next tick that passes the checks tries again.
        if (result == 0)
            m_ctx.sms.lastKeepAlive = now;
    });
}

void TfrmTarvelxyMain::showHelp() {
    const QString page = QStringLiteral("TarvelXYGLDJMX.html");
    // Installed, the page is one of the shipped files; from a build tree it ships inside the
    // program and is written next to the data on first use.
    QString target =
        m_ctx.resourceDir.isEmpty() ? QString() : QDir(m_ctx.resourceDir).filePath(QStringLiteral("help/") + page);
    // The fallback also runs whenever the installed copy is missing, and it rewrites the page each
    // time.
    if (target.isEmpty() || !QFileInfo::exists(target)) {
        const QString dir = QDir(m_ctx.appDir).filePath(QStringLiteral("help"));
        QDir().mkpath(dir);
        target = QDir(dir).filePath(page);
        // QFile::copy does not overwrite an existing file, so the old copy is removed first.
        QFile::remove(target);
        QFile::copy(QStringLiteral(":/help/") + page, target);
        // A file copied out of the Qt resources comes out read-only. Making it owner-writable lets
        // the next fallback remove it.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    if (!m_ctx.prompts->openWithSystem(target))
        m_ctx.prompts->info(QStringLiteral("帮助文件: ") + QDir::toNativeSeparators(target));
}

void TfrmTarvelxyMain::showAbout() {
    TfrmkAbout about(this);
    modal::exec(about);
}

// F1 and F3 are consumed here. Every other key goes on to QMainWindow.
void TfrmTarvelxyMain::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_F1) {
        showHelp();
        return;
    }
    if (e->key() == Qt::Key_F3) {
        showAbout();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

// Reached through the queued operatorChanged signal of the front-desk board.
void TfrmTarvelxyMain::relogged() {
    // The pages were built for the operator before; the new one gets his own, from his rights.
    dropPages();
    m_ctx.LoadPermissions();
    showForOperator();
}

// Both pointers are cleared so that the delete in the Show methods and the m_front/m_back checks
// never touch a destroyed page.
void TfrmTarvelxyMain::dropPages() {
    delete m_front;
    m_front = nullptr;
    delete m_back;
    m_back = nullptr;
}

// Clears the flag so closeEvent skips the exit question.
void TfrmTarvelxyMain::endWithoutQuestion() {
    m_askOnClose = false;
    close();
}

void TfrmTarvelxyMain::closeEvent(QCloseEvent *e) {
    // The question defaults to No; refusing ignores the event and the window stays open.
    if (m_askOnClose && !confirmThroughPrompts(m_ctx, Prompts::Button::No,
                                               QStringLiteral("系统提示"))(QStringLiteral("是否退出本系统?"))) {
        e->ignore();
        return;
    }
    try {
        // Exit log row, code 9090, written for the current user.
        m_ctx.WriteOpLog(9090, oplog::kSuccess, QStringLiteral("当前用户,退出系统."));
    } catch (const DbError &err) {
        // The operator asked to leave: a log row that cannot be written must not keep them here.
        errorlog::write(QStringLiteral("退出系统日志"), err);
    }
    if (m_ctx.settings.autoBackup) {
        // An empty cancel caption gives the dialog no cancel button, so the backup cannot be
        // stopped halfway. With a 300 ms minimum duration, a quick backup never shows the dialog.
        QProgressDialog progress(QStringLiteral("正在备份数据，请稍候..."), QString(), 0, 100, this);
        progress.setWindowTitle(QStringLiteral("系统提示"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        const longjob::Scope job(&progress); // setValue() pumps events: for this dialog only
        datamodule::backupOnExit(m_ctx, [&progress](int done, int total) {
            // The maximum is reset on every report, because the total comes from backupOnExit.
            progress.setMaximum(total);
            progress.setValue(done);
        });
    }
    // Reached once the confirmation and the optional backup are done. A failed log write has
    // already been recorded by then.
    e->accept();
}

TfrmkAbout::TfrmkAbout(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmkAbout"));
    setWindowTitle(QStringLiteral("关于 Tarvel洗浴管理软件单机版(V3.5.0)"));
    auto *pic = new QLabel(this);
    // The 260×72 logo traced at logo() above.
    pic->setPixmap(logo(260, 72));
    pic->setAlignment(Qt::AlignCenter);
    auto *text = new QLabel(QStringLiteral("Tarvel洗浴管理软件单机版\n版本 V3.5.0"), this);
    text->setAlignment(Qt::AlignCenter);
    auto *ok = forms::button(QStringLiteral("确定"), QStringLiteral("btnOk"), this);
    // Default button, so Enter accepts the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(30, 24, 30, 18);
    v->addWidget(pic);
    v->addWidget(text);
    v->addSpacing(10);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addStretch();
    v->addLayout(row);
}
