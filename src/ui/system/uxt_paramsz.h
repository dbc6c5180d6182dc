// The system parameters window: copies, low balance, backup folder, stock keeping, card passwords.
#pragma once

#include <QDialog>

class AppContext;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// "参数设置": five pages; 确定(&S) saves only the page that is showing.
class Tfrmxt_paramsz : public QDialog {
    Q_OBJECT
public:
    enum Page { CopiesPage, LowBalancePage, BackupPage, StockPage, CardPasswordPage };

    explicit Tfrmxt_paramsz(AppContext &ctx, QWidget *parent = nullptr);
    QTabWidget *pages() const { return m_pages; }
    void save();       // 确定(&S)
    void selectPath(); // 选取

protected:
    void showEvent(QShowEvent *e) override;

private:
    void load();
    void applyBackupSwitch(bool on);
    QString balanceText() const;
    AppContext &m_ctx;
    QTabWidget *m_pages;
    QSpinBox *m_consumeCopies, *m_rechargeCopies;
    QDoubleSpinBox *m_lowBalance;
    QCheckBox *m_autoBackup, *m_stock, *m_cardPasswords;
    QLineEdit *m_path;
    QPushButton *m_selPath;
    QString m_folder; // the stored backup folder, offered again when the switch is ticked
};
