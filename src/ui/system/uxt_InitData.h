// The system initialisation window.
#pragma once

#include <QDialog>

class AppContext;
class QLineEdit;
class QProgressBar;

// "系统初始化": empties the business data and gives qt001 a new password.
class Tfrmxt_InitData : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxt_InitData(AppContext &ctx, QWidget *parent = nullptr);

    void ok(); // btnOk
    bool initialised() const { return m_done; }
    QProgressBar *progress() const { return m_progress; }

private:
    AppContext &m_ctx;
    QLineEdit *m_pwd1;
    QLineEdit *m_pwd2;
    QProgressBar *m_progress;
    bool m_done = false;
};

// Opens the window modally; true when the data was initialised (the operator must log in again).
bool ShowInitData(AppContext &ctx, QWidget *parent = nullptr);
