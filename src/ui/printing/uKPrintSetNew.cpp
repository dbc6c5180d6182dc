// The print settings window: the front-desk receipt printer and the kitchen printer.
#include "printing/uKPrintSetNew.h"

#include "app/appcontext.h"
#include "app/prompts.h"
#include "common/forms.h"
#include "common/guard.h"
#include "printing/receiptprinter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

// A read-only box that shows "(打印字体)" in the font it holds. Entering or clicking it selects
// its text; a double click asks for another font.
class FontBox : public QLineEdit {
public:
    // The caption never changes; only the font and colour it is drawn in show the chosen setting.
    FontBox(const QString &objectName, QWidget *parent) : QLineEdit(QStringLiteral("(打印字体)"), parent) {
        setObjectName(objectName);
        setReadOnly(true);
    }

    // Empty until the dialog sets it; while empty, a double click does nothing.
    std::function<void()> onDoubleClick;

    const FontSpec &spec() const { return m_spec; }
    // Keeps the spec for save to read back and draws the caption in it; the minimum height follows
    // the font, e.g. a font 20 pixels high gives a box at least 28 high.
    void setSpec(const FontSpec &spec) {
        m_spec = spec;
        QFont f = toQFont(spec);
        setFont(f);
        QPalette p = palette();
        p.setColor(QPalette::Text, fontColor(spec));
        setPalette(p);
        setMinimumHeight(QFontMetrics(f).height() + 8);
    }

protected:
    // A zero timer runs selectAll once control returns to the event loop; tied to this, it is
    // dropped if the box is destroyed first.
    void focusInEvent(QFocusEvent *e) override {
        QLineEdit::focusInEvent(e);
        // After the line edit has placed its cursor.
        QTimer::singleShot(0, this, [this] { selectAll(); });
    }
    void mousePressEvent(QMouseEvent *e) override {
        QLineEdit::mousePressEvent(e);
        selectAll();
    }
    // The base handler is not called, so a double click never selects a word; it only asks for a
    // font.
    void mouseDoubleClickEvent(QMouseEvent *) override {
        if (onDoubleClick)
            onDoubleClick();
    }

private:
    FontSpec m_spec;
};

namespace {
// Margins and row spacing range from 0 to 100; QSpinBox clamps a stored value outside that, e.g.
// 150 shows and saves as 100.
QSpinBox *spin(const QString &objectName, QWidget *parent) {
    auto *s = new QSpinBox(parent);
    s->setObjectName(objectName);
    s->setRange(0, 100);
    return s;
}

// findText gives -1 for a name not in the list, so a stored printer that is not installed shows no
// selection, as an empty name does; save then writes an empty name.
void selectPrinter(QComboBox *combo, const QString &name) {
    combo->setCurrentIndex(name.isEmpty() ? -1 : combo->findText(name, Qt::MatchExactly));
}

// Caption and control side by side, the label announcing the control.
QHBoxLayout *pair(const QString &caption, QWidget *control, QWidget *parent) {
    auto *h = new QHBoxLayout;
    h->addWidget(forms::label(caption, control, parent));
    h->addWidget(control, 1);
    return h;
}
} // namespace

// Builds both groups and fills the printer lists with nothing selected; the stored values are put
// in by load on each show, not here.
TfrmKPrintSetNew::TfrmKPrintSetNew(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("TfrmKPrintSetNew"));
    setWindowTitle(QStringLiteral("打印设置"));

    // Front desk.
    auto *cust = new QGroupBox(QStringLiteral("前台打印设置"), this);
    cust->setObjectName(QStringLiteral("grpQTDY"));
    m_custPrinter = forms::comboBox(QStringLiteral("comboQTDYJ"), cust);
    auto *custRefresh = forms::button(QStringLiteral("刷新"), QStringLiteral("btnQTSX"), cust);
    m_custTitle = forms::lineEdit(QStringLiteral("edtQTBT"), cust);
    m_custFont = new FontBox(QStringLiteral("edtQTFont"), cust);
    auto *custFontBtn = forms::button(QStringLiteral("..."), QStringLiteral("sbtnQTFont"), cust);
    m_custTop = spin(QStringLiteral("sedtQTSBJ"), cust);
    m_custLeft = spin(QStringLiteral("sedtQTZBJ"), cust);
    m_custRow = spin(QStringLiteral("sedtQTHJ"), cust);
    m_custWelcome = forms::lineEdit(QStringLiteral("edtQTWel"), cust);

    // Column 0 holds the captions, columns 1 to 4 the controls, and column 5 the refresh and font
    // buttons; rows with no button span to column 5.
    auto *cg = new QGridLayout(cust);
    cg->addWidget(forms::label(QStringLiteral("打 印 机:"), m_custPrinter, cust), 0, 0);
    cg->addWidget(m_custPrinter, 0, 1, 1, 4);
    cg->addWidget(custRefresh, 0, 5);
    cg->addWidget(forms::label(QStringLiteral("标    题:"), m_custTitle, cust), 1, 0);
    cg->addWidget(m_custTitle, 1, 1, 1, 5);
    cg->addWidget(forms::label(QStringLiteral("标题字体:"), m_custFont, cust), 2, 0);
    cg->addWidget(m_custFont, 2, 1, 1, 4);
    cg->addWidget(custFontBtn, 2, 5);
    auto *custMargins = new QHBoxLayout;
    custMargins->addLayout(pair(QStringLiteral("上 边 距:"), m_custTop, cust));
    custMargins->addLayout(pair(QStringLiteral("左边距:"), m_custLeft, cust));
    custMargins->addLayout(pair(QStringLiteral("行  距:"), m_custRow, cust));
    cg->addLayout(custMargins, 3, 0, 1, 6);
    cg->addWidget(forms::label(QStringLiteral("结 束 语:"), m_custWelcome, cust), 4, 0);
    cg->addWidget(m_custWelcome, 4, 1, 1, 5);
    cg->setColumnStretch(1, 1);

    // Kitchen.
    auto *hc = new QGroupBox(QStringLiteral("后橱打印设置"), this);
    hc->setObjectName(QStringLiteral("grpHCDY"));
    // The two radio buttons are auto-exclusive inside this box; load checks one of them, and
    // before that neither is checked.
    auto *radio = new QGroupBox(hc);
    radio->setObjectName(QStringLiteral("RadioGrpHZDY"));
    radio->setAccessibleName(QStringLiteral("后橱打印"));
    m_hcOn = new QRadioButton(QStringLiteral("启用"), radio);
    m_hcOn->setObjectName(QStringLiteral("rbHCOn"));
    m_hcOff = new QRadioButton(QStringLiteral("不启用"), radio);
    m_hcOff->setObjectName(QStringLiteral("rbHCOff"));
    auto *rl = new QHBoxLayout(radio);
    rl->setContentsMargins(8, 2, 8, 2);
    rl->addWidget(m_hcOn);
    rl->addWidget(m_hcOff);
    rl->addStretch();
    m_hcPrinter = forms::comboBox(QStringLiteral("comboHCDYJ"), hc);
    auto *hcRefresh = forms::button(QStringLiteral("刷新"), QStringLiteral("btnHCSX"), hc);
    m_hcTitle = forms::lineEdit(QStringLiteral("edtHCBT"), hc);
    m_hcFont = new FontBox(QStringLiteral("edtHCFont"), hc);
    auto *hcFontBtn = forms::button(QStringLiteral("..."), QStringLiteral("sbtnHCFont"), hc);
    m_hcTop = spin(QStringLiteral("sedtSBJ"), hc);
    m_hcLeft = spin(QStringLiteral("sedtZBJ"), hc);
    m_hcRow = spin(QStringLiteral("sedtHJ"), hc);

    auto *hg = new QGridLayout(hc);
    hg->addWidget(radio, 0, 0, 1, 6);
    hg->addWidget(forms::label(QStringLiteral("打印机:"), m_hcPrinter, hc), 1, 0);
    hg->addWidget(m_hcPrinter, 1, 1, 1, 4);
    hg->addWidget(hcRefresh, 1, 5);
    hg->addWidget(forms::label(QStringLiteral("标  题:"), m_hcTitle, hc), 2, 0);
    hg->addWidget(m_hcTitle, 2, 1, 1, 5);
    hg->addWidget(forms::label(QStringLiteral("字  体:"), m_hcFont, hc), 3, 0);
    hg->addWidget(m_hcFont, 3, 1, 1, 4);
    hg->addWidget(hcFontBtn, 3, 5);
    auto *hcMargins = new QHBoxLayout;
    hcMargins->addLayout(pair(QStringLiteral("上边距:"), m_hcTop, hc));
    hcMargins->addLayout(pair(QStringLiteral("左边距:"), m_hcLeft, hc));
    hcMargins->addLayout(pair(QStringLiteral("行  距:"), m_hcRow, hc));
    hg->addLayout(hcMargins, 4, 0, 1, 6);
    hg->setColumnStretch(1, 1);
    // Both groups' edits start at one line.
    int labelWidth = 0;
    // Column 0 of each grid is scanned for QLabel widgets; the margin rows hold a layout and the
    // kitchen switch a group box there, so neither counts. The widest caption's size hint becomes
    // the minimum of column 0 in both grids.
    for (QGridLayout *g : {cg, hg})
        for (int r = 0; r < g->rowCount(); ++r)
            if (QLayoutItem *item = g->itemAtPosition(r, 0); item && qobject_cast<QLabel *>(item->widget()))
                labelWidth = std::max(labelWidth, item->widget()->sizeHint().width());
    cg->setColumnMinimumWidth(0, labelWidth);
    hg->setColumnMinimumWidth(0, labelWidth);

    auto *ok = forms::button(QStringLiteral("保存"), QStringLiteral("fbtnOk"), this);
    auto *cancel = forms::button(QStringLiteral("退出"), QStringLiteral("btnCancel"), this);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 14, 16, 12);
    v->addWidget(cust);
    v->addWidget(hc);
    v->addSpacing(6);
    v->addLayout(forms::buttonRow({ok, cancel}));
    setMinimumWidth(480);

    // Structured bindings cannot be captured by a lambda before C++20, hence the plain copies c
    // and b.
    for (auto [combo, button] : {std::pair{m_custPrinter, custRefresh}, std::pair{m_hcPrinter, hcRefresh}}) {
        QComboBox *c = combo;
        connect(button, &QPushButton::clicked, this, [this, c] { refreshPrinters(c); });
    }
    for (auto [box, button] : {std::pair{m_custFont, custFontBtn}, std::pair{m_hcFont, hcFontBtn}}) {
        FontBox *b = box;
        connect(button, &QPushButton::clicked, this, [this, b] { pickFont(b); });
        // The ... button and a double click on the box open the same picker.
        b->onDoubleClick = [this, b] { pickFont(b); };
    }
    connect(ok, &QPushButton::clicked, this, &TfrmKPrintSetNew::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    forms::enterMovesFocus(this);

    // Both lists start filled with the installed printers and no selection.
    refreshPrinters(m_custPrinter);
    refreshPrinters(m_hcPrinter);
}

// Clearing drops the current choice too, so after a refresh no printer is selected until one is
// picked or the window is shown again.
void TfrmKPrintSetNew::refreshPrinters(QComboBox *combo) {
    combo->clear();
    combo->addItems(printerhost::availablePrinters());
    combo->setCurrentIndex(-1);
}

// Every show reloads, so a reopened window discards unsaved edits; a load error is reported by
// guard::run under the window title.
void TfrmKPrintSetNew::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    guard::run(m_ctx, windowTitle(), [this] { load(); });
}

// Reading the file also replaces ctx.print, so the rest of the program works from what is on disk.
// The front-desk box shows the title font and the kitchen box the body font.
void TfrmKPrintSetNew::load() {
    m_ctx.print = printing::LoadPrintSettings(m_ctx.appDir);
    const THCPrintInfo &cust = m_ctx.print.CUSTPrintSettings;
    const THCPrintInfo &hc = m_ctx.print.HCPrintSettings;
    selectPrinter(m_custPrinter, cust.PrinterName);
    selectPrinter(m_hcPrinter, hc.PrinterName);
    m_custTitle->setText(cust.PrinterTitle);
    m_custTop->setValue(cust.Top);
    m_custLeft->setValue(cust.Left);
    m_custRow->setValue(cust.RowSpace);
    m_custWelcome->setText(cust.PrinterWelcome);
    m_custFont->setSpec(cust.TitleFont);
    m_hcTitle->setText(hc.PrinterTitle);
    m_hcTop->setValue(hc.Top);
    m_hcLeft->setValue(hc.Left);
    m_hcRow->setValue(hc.RowSpace);
    m_hcFont->setSpec(hc.BodyFont);
    (hc.IsUsed ? m_hcOn : m_hcOff)->setChecked(true);
}

// Copies the box's spec into a FontChoice and back only when prompts->font reports a choice; a
// cancelled picker leaves the box and its spec as they were.
void TfrmKPrintSetNew::pickFont(FontBox *box) {
    FontSpec spec = box->spec();
    Prompts::FontChoice choice;
    choice.family = spec.face;
    choice.pointSize = spec.size;
    choice.bold = spec.bold;
    choice.italic = spec.italic;
    choice.underline = spec.underline;
    choice.strikeOut = spec.strikeOut;
    choice.color = spec.color;
    if (!m_ctx.prompts->font(choice))
        return;
    spec.face = choice.family;
    spec.size = choice.pointSize;
    spec.bold = choice.bold;
    spec.italic = choice.italic;
    spec.underline = choice.underline;
    spec.strikeOut = choice.strikeOut;
    spec.color = choice.color;
    box->setSpec(spec);
}

// Builds both sections afresh from the form; fields of THCPrintInfo the form does not show, such
// as the front-desk body font and the kitchen title font, are left at the struct's defaults in
// what is passed to SavePrintSettings.
void TfrmKPrintSetNew::save() {
    THCPrintInfo cust;
    // No selection, e.g. right after a refresh, saves an empty printer name rather than the first
    // entry.
    cust.PrinterName = m_custPrinter->currentIndex() < 0 ? QString() : m_custPrinter->currentText();
    cust.PrinterTitle = m_custTitle->text();
    cust.Top = m_custTop->value();
    cust.Left = m_custLeft->value();
    cust.RowSpace = m_custRow->value();
    cust.PrinterWelcome = m_custWelcome->text();
    cust.TitleFont = m_custFont->spec();

    THCPrintInfo hc;
    hc.IsUsed = m_hcOn->isChecked();
    hc.PrinterName = m_hcPrinter->currentIndex() < 0 ? QString() : m_hcPrinter->currentText();
    hc.PrinterTitle = m_hcTitle->text();
    hc.Top = m_hcTop->value();
    hc.Left = m_hcLeft->value();
    hc.RowSpace = m_hcRow->value();
    hc.BodyFont = m_hcFont->spec();

    bool saved = false;
    // When guard::run reports a failure, the click ends with the window open and nothing more
    // shown here.
    if (!guard::run(m_ctx, windowTitle(), [&] { saved = printing::SavePrintSettings(m_ctx.appDir, cust, hc); }))
        return;
    // A file that could not be written is not a success: the window stays open with what was set.
    if (!saved) {
        m_ctx.prompts->error(QStringLiteral("保存打印设置失败!"));
        return;
    }
    // Reread rather than copied from cust and hc, so ctx.print holds what the file now gives,
    // which is what printReceipt later uses for the front desk.
    m_ctx.print = printing::LoadPrintSettings(m_ctx.appDir);
    m_ctx.prompts->info(QStringLiteral("设置成功!"));
    accept();
}
