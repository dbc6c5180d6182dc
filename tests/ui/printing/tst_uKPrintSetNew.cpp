/*
 * Drives the print settings dialog through its widgets. The dialog reads an INI file into the
 * front-desk and kitchen groups, lets the user pick printers, margins and fonts, and then writes
 * both sections back in a fixed key order before reloading the settings in use. Tests write the
 * file with CRLF line ends and read it back the same way, so comparisons see whole lines. The
 * printer list comes from a host installed before the dialog is built. The font dialog is answered
 * through a prompts object that records the font it was opened with.
 */
#include "printerhostguard.h"
#include "testsupport.h"

#include "app/tileregistry.h"
#include "printing/uKPrintSetNew.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace {
// Answers the font dialog with a fixed font and records what it was preset to.
class FontPrompts : public RecordingPrompts {
public:
    // Records every font the dialog was opened with, in call order, so a test can check which box
    // opened it and what that box held.
    QList<FontChoice> presets;
    FontChoice answer;
    bool accept = true;
    // When accept is set, the caller's font is overwritten with answer and the call returns true.
    // Otherwise the font is left alone and the call returns false, as a cancelled dialog would.
    bool font(FontChoice &inOut) override {
        presets << inOut;
        if (accept)
            inOut = answer;
        return accept;
    }
};

// Writes raw bytes, so the caller must supply the CRLF line ends and the section layout itself.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Splits only on CRLF and drops empty pieces, so a trailing line end does not add an entry. A
// missing or unreadable file gives an empty list.
QStringList fileLines(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")))
        if (!l.isEmpty())
            out << l;
    return out;
}

QString ini(TestApp &app) {
    return QDir(app.ctx->appDir).filePath(QStringLiteral("config.ini"));
}

// Finds the caption by its buddy link rather than by position. It returns an empty string when no
// label points at the control.
QString labelFor(QWidget &w, QWidget *control) {
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->buddy() == control)
            return l->text();
    return {};
}
} // namespace

class TestKPrintSetNew : public QObject {
    Q_OBJECT
private slots:
    void showLoadsTheFile() {
        TestApp app;
        writeFile(ini(app),
                  "[CUSTPrint]\r\nPrinterName=前台\r\nPrinterTitle=水韵浴场\r\nTop=6\r\nLeft=2\r\nRowSpace=5\r\n"
                  "PrinterWelcome=欢迎再来\r\nFontName=WenQuanYi Micro Hei\r\nFontSize=14\r\nFontItalic=1\r\n"
                  "[HCPrint]\r\nIsUsed=1\r\nPrinterName=旧打印机\r\nPrinterTitle=后厨\r\nTop=7\r\n");
        // Only two printers exist, and the kitchen printer named in the file is not one of them.
        PrinterHostGuard host({QStringLiteral("后台"), QStringLiteral("前台")});
        TfrmKPrintSetNew w(*app.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("打印设置"));
        auto *cust = child<QComboBox>(w, "comboQTDYJ");
        QCOMPARE(cust->count(), 2);
        // The combo keeps the host's order, so the second name sits at index 1 and the saved name
        // is found by text, not by position.
        QCOMPARE(cust->itemText(0), QStringLiteral("后台")); // in the system's order
        w.show();
        QCOMPARE(cust->currentText(), QStringLiteral("前台"));
        QCOMPARE(child<QComboBox>(w, "comboHCDYJ")->currentIndex(), -1); // not installed any more
        QCOMPARE(child<QLineEdit>(w, "edtQTBT")->text(), QStringLiteral("水韵浴场"));
        QCOMPARE(child<QSpinBox>(w, "sedtQTSBJ")->value(), 6);
        QCOMPARE(child<QSpinBox>(w, "sedtQTZBJ")->value(), 2);
        QCOMPARE(child<QSpinBox>(w, "sedtQTHJ")->value(), 5);
        QCOMPARE(child<QLineEdit>(w, "edtQTWel")->text(), QStringLiteral("欢迎再来"));
        QCOMPARE(child<QLineEdit>(w, "edtHCBT")->text(), QStringLiteral("后厨"));
        QCOMPARE(child<QSpinBox>(w, "sedtSBJ")->value(), 7);
        // The kitchen section has no Left key, so the spin box falls back to 4.
        QCOMPARE(child<QSpinBox>(w, "sedtZBJ")->value(), 4);
        QCOMPARE(child<QSpinBox>(w, "sedtHJ")->maximum(), 100);
        // The kitchen switch is off after every load, whatever the file says.
        QVERIFY(!child<QRadioButton>(w, "rbHCOn")->isChecked());
        QVERIFY(child<QRadioButton>(w, "rbHCOff")->isChecked());
        QCOMPARE(child<QRadioButton>(w, "rbHCOff")->text(), QStringLiteral("不启用"));
        // The font boxes show their fonts; the receipt title font is always bold.
        auto *font = child<QLineEdit>(w, "edtQTFont");
        // The box shows a fixed caption. The chosen font is carried only by the box's own font,
        // which is what the following checks read.
        QCOMPARE(font->text(), QStringLiteral("(打印字体)"));
        QVERIFY(font->isReadOnly());
        QCOMPARE(font->font().family(), QStringLiteral("WenQuanYi Micro Hei"));
        QCOMPARE(font->font().pointSize(), 14);
        QVERIFY(font->font().bold() && font->font().italic());
        // The kitchen font is not in the file, so its default size of 9 shows.
        QCOMPARE(child<QLineEdit>(w, "edtHCFont")->font().pointSize(), 9);
        // A single click at the left edge is enough to select the whole caption.
        QTest::mouseClick(font, Qt::LeftButton, {}, QPoint(4, 4)); // a click takes the whole text
        QCOMPARE(font->selectedText(), QStringLiteral("(打印字体)"));
        // Captions, and every control announced by its label.
        const QStringList groups{w.findChild<QGroupBox *>(QStringLiteral("grpQTDY"))->title(),
                                 w.findChild<QGroupBox *>(QStringLiteral("grpHCDY"))->title()};
        // Both captions are read by object name, so they stay checked even if the layout order
        // changes.
        QCOMPARE(groups, (QStringList{QStringLiteral("前台打印设置"), QStringLiteral("后橱打印设置")}));
        QCOMPARE(labelFor(w, cust), QStringLiteral("打 印 机:"));
        QCOMPARE(labelFor(w, font), QStringLiteral("标题字体:"));
        QCOMPARE(labelFor(w, child<QSpinBox>(w, "sedtQTHJ")), QStringLiteral("行  距:"));
        QCOMPARE(labelFor(w, child<QLineEdit>(w, "edtHCFont")), QStringLiteral("字  体:"));
        QCOMPARE(child<QPushButton>(w, "fbtnOk")->text(), QStringLiteral("保存"));
        QCOMPARE(child<QPushButton>(w, "btnCancel")->text(), QStringLiteral("退出"));
        QCOMPARE(child<QPushButton>(w, "btnQTSX")->text(), QStringLiteral("刷新"));
    }

    void saveWritesBothSectionsInOrder() {
        TestApp app;
        FontPrompts prompts;
        // The dialog takes its prompts from the context, so this must be set before the dialog is
        // built for the font answers to be used.
        app.ctx->prompts = &prompts;
        // A file that already has an unrelated section shows that saving leaves other sections in
        // place and ahead of the print sections.
        writeFile(ini(app), "[Pos]\r\nPort=1\r\n");
        PrinterHostGuard host({QStringLiteral("前台"), QStringLiteral("后厨")});
        TfrmKPrintSetNew w(*app.ctx);
        w.show();
        child<QComboBox>(w, "comboQTDYJ")->setCurrentText(QStringLiteral("前台"));
        child<QComboBox>(w, "comboHCDYJ")->setCurrentText(QStringLiteral("后厨"));
        child<QLineEdit>(w, "edtQTBT")->setText(QStringLiteral("水韵浴场"));
        child<QLineEdit>(w, "edtQTWel")->setText(QStringLiteral("欢迎再来"));
        child<QLineEdit>(w, "edtHCBT")->setText(QStringLiteral("后厨单"));
        child<QSpinBox>(w, "sedtQTSBJ")->setValue(10);
        child<QSpinBox>(w, "sedtZBJ")->setValue(3);
        child<QRadioButton>(w, "rbHCOn")->setChecked(true);

        // "..." opens the font dialog preset to the box's font; the box takes the answer.
        prompts.answer.family = QStringLiteral("WenQuanYi Micro Hei");
        prompts.answer.pointSize = 16;
        prompts.answer.underline = true;
        prompts.answer.color = 0xff;
        QTest::mouseClick(child<QPushButton>(w, "sbtnQTFont"), Qt::LeftButton);
        QCOMPARE(prompts.presets.size(), 1);
        // The front-desk title box opens on its default font: this family at size 12, bold.
        QCOMPARE(prompts.presets[0].family, QStringLiteral("宋体"));
        QCOMPARE(prompts.presets[0].pointSize, 12);
        QVERIFY(prompts.presets[0].bold);
        QCOMPARE(child<QLineEdit>(w, "edtQTFont")->font().pointSize(), 16);
        // A double click on the kitchen box opens it too; cancelling keeps the font.
        prompts.accept = false;
        QTest::mouseDClick(child<QLineEdit>(w, "edtHCFont"), Qt::LeftButton);
        // The double click reaches the dialog. Because the answer is refused, the kitchen font
        // stays at size 9 and is saved unchanged below.
        QCOMPARE(prompts.presets.size(), 2);
        QCOMPARE(prompts.presets[1].pointSize, 9);

        QTest::mouseClick(child<QPushButton>(w, "fbtnOk"), Qt::LeftButton);
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Information);
        QCOMPARE(prompts.lastText(), QStringLiteral("设置成功!"));
        // A successful save closes the dialog as accepted, after the information prompt.
        QCOMPARE(w.result(), int(QDialog::Accepted));

        // Keys appear in this order in both sections. RowSpace and the kitchen Top keep their
        // default of 4. The chosen colour 0xff is written as 255, and the charset is written as
        // 134 whatever font was picked.
        const QStringList expected{"[Pos]",
                                   "Port=1",
                                   "[CUSTPrint]",
                                   "IsUsed=0",
                                   "PrinterName=前台",
                                   "PrinterTitle=水韵浴场",
                                   "RowSpace=4",
                                   "Top=10",
                                   "Left=4",
                                   "FontName=WenQuanYi Micro Hei",
                                   "FontCharSet=134",
                                   "FontSize=16",
                                   "FontColor=255",
                                   "PrinterWelcome=欢迎再来",
                                   "FontBold=0",
                                   "FontItalic=0",
                                   "FontUnderline=1",
                                   "FontStrikeOut=0",
                                   "[HCPrint]",
                                   "IsUsed=1",
                                   "PrinterName=后厨",
                                   "PrinterTitle=后厨单",
                                   "RowSpace=4",
                                   "Top=4",
                                   "Left=3",
                                   "FontName=宋体",
                                   "FontCharSet=134",
                                   "FontSize=9",
                                   "FontColor=0",
                                   "FontBold=0",
                                   "FontItalic=0",
                                   "FontUnderline=0",
                                   "FontStrikeOut=0"};
        QCOMPARE(fileLines(ini(app)), expected);

        // The settings in use are reloaded; the kitchen switch reads off again.
        QCOMPARE(app.ctx->print.CUSTPrintSettings.PrinterName, QStringLiteral("前台"));
        // Bold was saved as 0, yet it reads true after the reload.
        QVERIFY(app.ctx->print.CUSTPrintSettings.TitleFont.bold); // always bold once loaded
        // The file says IsUsed=1, but the loaded kitchen setting reads false.
        QVERIFY(!app.ctx->print.HCPrintSettings.IsUsed);
        TfrmKPrintSetNew again(*app.ctx);
        again.show();
        // A fresh dialog shows the switch off again, while the kitchen printer name round-trips.
        QVERIFY(child<QRadioButton>(again, "rbHCOff")->isChecked());
        QCOMPARE(child<QComboBox>(again, "comboHCDYJ")->currentText(), QStringLiteral("后厨"));
    }

    // No printer chosen stores an empty name; the file is created when there was none.
    void saveWithoutPrinters() {
        TestApp app;
        PrinterHostGuard host({QStringLiteral("前台")});
        TfrmKPrintSetNew w(*app.ctx);
        w.show();
        QVERIFY(!QFile::exists(ini(app)));
        // No file and no chosen printer: save still succeeds, creating the file and writing an
        // empty name in both sections.
        w.save();
        const QStringList lines = fileLines(ini(app));
        // count() counts whole lines equal to the key with nothing after it, so the 2 is one per
        // section.
        QCOMPARE(lines.count(QStringLiteral("PrinterName=")), 2);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("设置成功!"));
    }

    // A file that cannot be written is said so, and the window stays open.
    void saveFailureIsReported() {
        TestApp app;
        // A directory in the file's place makes the write fail.
        QVERIFY(QDir(app.ctx->appDir).mkdir(QStringLiteral("config.ini")));
        PrinterHostGuard host({});
        TfrmKPrintSetNew w(*app.ctx);
        w.show();
        w.save();
        QCOMPARE(app.prompts.shown.size(), 1);
        QCOMPARE(app.prompts.shown[0].icon, Prompts::Icon::Error);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("保存打印设置失败!"));
        QVERIFY(w.isVisible());
        // The result stays 0, so the dialog was neither accepted nor rejected.
        QCOMPARE(w.result(), 0);
    }

    void refreshRereadsTheList() {
        TestApp app;
        QStringList names{QStringLiteral("甲")};
        // The list is captured by reference, so names appended later show up in the next read. No
        // printer factory is given because nothing prints here.
        printerhost::setHost({[&names] { return names; }, {}});
        TfrmKPrintSetNew w(*app.ctx);
        w.show();
        auto *hc = child<QComboBox>(w, "comboHCDYJ");
        hc->setCurrentIndex(0);
        names << QStringLiteral("乙");
        QTest::mouseClick(child<QPushButton>(w, "btnHCSX"), Qt::LeftButton);
        QCOMPARE(hc->count(), 2);
        // Refreshing rebuilds the list and leaves nothing chosen, even though index 0 was chosen
        // before.
        QCOMPARE(hc->currentIndex(), -1);
        QCOMPARE(child<QComboBox>(w, "comboQTDYJ")->count(), 1); // the other list is its own
        // There is no guard in this test, so the host is cleared by hand.
        printerhost::setHost({});
    }

    void tileOpensTheWindow() {
        TestApp app;
        TileRegistry registry;
        registerAllTiles(registry);
        QStringList opened;
        // The hook answers in place of running the dialog. It records the title and returns
        // Rejected, so the opener returns without blocking.
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.windowTitle();
            return int(QDialog::Rejected);
        });
        PrinterHostGuard host({});
        const TileRegistry::Opener open = registry.find(QStringLiteral("imgXT_DYJSZ"));
        QVERIFY(open);
        open(*app.ctx, nullptr);
        QCOMPARE(opened, QStringList{QStringLiteral("打印设置")});
    }
};

QTEST_MAIN(TestKPrintSetNew)
#include "tst_uKPrintSetNew.moc"
