// The room settings window: the rooms of the centre.
#pragma once

#include <QDialog>

class AppContext;
class MasterEdit;
class QLineEdit;

// "房间设置": the rooms (K_Room).
class Tfrmxt_FJSZ : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxt_FJSZ(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;

private:
    AppContext &m_ctx;
    MasterEdit *m_master;
    QLineEdit *m_no;
    QLineEdit *m_name;
    QLineEdit *m_bz;
};
