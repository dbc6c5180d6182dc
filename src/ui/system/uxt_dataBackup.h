// The backup and restore window.
#pragma once

#include <QDialog>

class AppContext;
class QGroupBox;
class QLineEdit;
class QRadioButton;

// "数据备份与恢复": backs the database up to a file, or restores it from one; also checks the kept
// day sums against the lines (核对营业汇总).
class Tfrmxt_dataBackup : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmxt_dataBackup(AppContext &ctx, QWidget *parent = nullptr);

    void chooseFile(); // fbtnOpenFile
    void ok();         // fbtnOk
    void verifySums(); // fbtnVerifySums: the kept day sums against the lines
    bool restored() const { return m_restored; }

private:
    void modeChanged();

    AppContext &m_ctx;
    QRadioButton *m_backup;
    QRadioButton *m_restore;
    QGroupBox *m_folder;
    QLineEdit *m_file;
    bool m_restored = false;
};

// Opens the window modally; true when the data was restored (the operator must log in again).
bool ShowDataBackup(AppContext &ctx, QWidget *parent = nullptr);
