// The main window: top bar, working area for the front desk or back office, help and about.
#pragma once

#include "app/navigation.h"
#include "app/tileregistry.h"

#include <QDialog>
#include <QMainWindow>

class AppContext;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class TfrmM_MHTSZ;
class TfrmM_MQTXF;

class TfrmTarvelxyMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmTarvelxyMain(AppContext &ctx, QWidget *parent = nullptr);

    // Chooses front desk or back office from the operator's mask (also after a re-login).
    void showForOperator();
    void ShowFrontDesk();
    void ShowBackOffice();
    void switchMode(); // mnuQHT
    // After a shift handover or a restore: the next operator's permissions and a working area built
    // anew for him (the previous pages are freed); or, when nobody
    // logged in, the end of the program without the exit question.
    void relogged();
    void endWithoutQuestion();

    int mode() const { return m_mode; }
    QAction *switchAction() const { return m_switch; }
    TfrmM_MHTSZ *backOffice() const { return m_back; }
    TfrmM_MQTXF *frontDesk() const { return m_front; }
    TileRegistry &tiles() { return m_tiles; }

    void publishClientArea(); // Timer1
    void keepAlive();         // Timer2
    void showHelp();
    void showAbout();

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void dropPages();

    AppContext &m_ctx;
    TileRegistry m_tiles;
    int m_mode = -1;
    bool m_keepAliveRunning = false; // one keep-alive at a time
    bool m_askOnClose = true;
    QWidget *m_top;
    QWidget *m_client;
    QLabel *m_placeholder;
    QLabel *m_operator;
    QMenu *m_menu;
    QAction *m_switch;
    TfrmM_MQTXF *m_front = nullptr;
    TfrmM_MHTSZ *m_back = nullptr;
};

// About box "关于 Tarvel洗浴管理软件单机版(V3.5.0)".
class TfrmkAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmkAbout(QWidget *parent = nullptr);
};
