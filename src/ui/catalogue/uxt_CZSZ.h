// The hand card settings window: hand cards and their rooms, with a room filter.
#pragma once

#include <QDialog>

class AppContext;
class MasterEdit;
class QComboBox;
class QLineEdit;

// "手牌设置": the hand cards (SPXX), each in one room, with a room filter over the list.
class Tfrmxt_CZSZ : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxt_CZSZ(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void applyFilter();

    AppContext &m_ctx;
    MasterEdit *m_master;
    QComboBox *m_filter;
    QLineEdit *m_no;
    QLineEdit *m_name;
    QComboBox *m_room;
    QLineEdit *m_bz;
};
