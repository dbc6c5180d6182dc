// The print settings window: the front-desk receipt printer and the kitchen printer.
#pragma once

#include "printing/printsettings.h"

#include <QDialog>

class AppContext;
class FontBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "打印设置": edits sections CUSTPrint and HCPrint of config.ini. Every show reloads the file; the
// kitchen switch therefore always shows "不启用", since a load turns it off.
class TfrmKPrintSetNew : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKPrintSetNew(AppContext &ctx, QWidget *parent = nullptr);

    void refreshPrinters(QComboBox *combo); // btnQTSX, btnHCSX
    void save();                            // fbtnOk

protected:
    void showEvent(QShowEvent *e) override;

private:
    void load();
    void pickFont(FontBox *box);

    AppContext &m_ctx;
    QComboBox *m_custPrinter, *m_hcPrinter;
    QLineEdit *m_custTitle, *m_custWelcome, *m_hcTitle;
    FontBox *m_custFont, *m_hcFont;
    QSpinBox *m_custTop, *m_custLeft, *m_custRow, *m_hcTop, *m_hcLeft, *m_hcRow;
    QRadioButton *m_hcOn, *m_hcOff;
};
