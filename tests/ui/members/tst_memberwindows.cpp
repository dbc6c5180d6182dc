/*
 * Drives the member list window, the add/modify member dialog, the member and card pickers and the
 * member tile through their widgets, each test on a fresh TestApp. The helpers in the anonymous
 * namespace seed CustomerInfo and CardInfo rows straight through the database, read single fields
 * back and build test images. Each test then clicks or types into child widgets found by object
 * name and checks the grid, the database and the prompts that were shown. Dialogs that a window
 * opens are driven by a ModalHookGuard lambda, and prompt answers and chosen files are queued on
 * app.prompts before the click that asks for them. The photo tests check that any picture is
 * stored as BMP bytes fitted into a 480×640 box without losing its content or its turn.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/tileregistry.h"
#include "app/uM_MHTSZ.h"
#include "common/datagrid.h"
#include "common/modal.h"
#include "members/members.h"
#include "members/uJB_SelCustomerInfo.h"
#include "members/uVip_KyZL.h"
#include "members/ucx_selcustcardinfo.h"
#include "members/uxt_AddCustomer.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Collects one column's display text for every data row, top to bottom, so a whole list can be
// compared in one QCOMPARE.
QStringList columnTexts(const DataGrid *g, int column) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, column);
    return out;
}

// Adds a member through members::add, the same path the windows use, with a fixed ID number of
// "110", and returns the new CustID taken from the result value.
qint64 addMember(TestApp &app, const QString &name, const QString &phone = {}, int fsbz = 0) {
    members::Member m;
    m.customerName = name;
    m.telephone = phone;
    m.customerId = QStringLiteral("110");
    const qint64 id = members::add(*app.ctx, m).value.toLongLong();
    // FSBZ is set by a direct update after the add, so tests can seed a value that the add path
    // itself does not take; the member picker's issued filter reads it.
    app.db().exec(QStringLiteral("update CustomerInfo set FSBZ=:f where CustID=:id"),
                  {{QStringLiteral(":f"), fsbz}, {QStringLiteral(":id"), id}});
    return id;
}

// Inserts a card of type 1 and state 1 with balance 5050 and score 7; the card picker shows that
// balance as 50.50.
void addCard(Database &db, const QString &card, qint64 cust) {
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardCustID,CardState,Balance,CurrentScore) "
                           "values(:c,1,:cust,1,5050,7)"),
            {{QStringLiteral(":c"), card}, {QStringLiteral(":cust"), cust}});
}

void typeInto(QLineEdit *e, const QString &text) {
    e->clear();
    e->insert(text); // typed text, not key clicks: the test keyboard knows ASCII only
}

// The column name is spliced into the SQL text rather than bound, so only literal column names
// from these tests go here; a CustID that is missing gives an empty string.
QString field(Database &db, const QString &column, qint64 id) {
    return db
        .scalar(QStringLiteral("select %1 from CustomerInfo where CustID=:id").arg(column),
                {{QStringLiteral(":id"), id}})
        .toString();
}

// Writes a plain red 40×50 picture in the given format; qFatal stops the run if the format cannot
// be written, so later photo checks never run on a missing file.
QString writeImage(const QString &dir, const QString &name, const char *format) {
    QImage img(40, 50, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    const QString path = dir + QLatin1Char('/') + name;
    if (!img.save(path, format))
        qFatal("image not written");
    return path;
}
// Red on the left half, blue on the right: shows that a scaled photo kept its picture and its turn.
QImage twoHalves(const QSize &size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    QPainter p(&img);
    // The right half starts at width/2 and takes the rest, so odd widths are covered too: for 481
    // pixels red fills columns 0 to 239 and blue fills 240 to 480.
    p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), QColor(30, 30, 200));
    return img;
}

// Encodes the image as BMP into memory, which gives the bytes of a stored photo as if an older
// record had saved it unscaled.
QByteArray bitmapBytes(const QImage &img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "BMP"))
        qFatal("bitmap not written");
    return bytes;
}

// The loose thresholds let the colour checks pass after JPEG loss and smoothing while still
// telling the two halves apart.
bool reddish(QRgb c) {
    return qRed(c) > 150 && qBlue(c) < 80;
}
bool bluish(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 80;
}

// Reads the raw ZP bytes of one member; a NULL photo gives an empty array.
QByteArray storedPhoto(Database &db, qint64 id) {
    return db.scalar(QStringLiteral("select ZP from CustomerInfo where CustID=:id"), {{QStringLiteral(":id"), id}})
        .toByteArray();
}
} // namespace

// Each slot builds its own TestApp, so no database state passes from one test to the next.
class TestMemberWindows : public QObject {
    Q_OBJECT
private slots:
    // Covers the list's title, the import button, print title and columns, then adds, modifies and
    // deletes through the toolbar and checks both the grid and the tables.
    void listAddModifyDelete() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 a = addMember(app, QStringLiteral("甲"));
        addCard(app.db(), QStringLiteral("A1"), a);
        addCard(app.db(), QStringLiteral("A2"), a);
        TfrmVip_KyZL w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("查询会员资料"));
        auto *other = child<QToolButton>(w, "tbtnOther");
        QVERIFY(!other->isHidden());
        QCOMPARE(other->text(), QStringLiteral("导入"));
        QCOMPARE(w.printTitleLines().first(), QStringLiteral("会 员 资 料 信 息 表"));
        DataGrid *g = w.grid();
        // Only the member with cards is listed, one row per card, ordered by card ID.
        QCOMPARE(columnTexts(g, 0), (QStringList{"A1", "A2"}));
        QCOMPARE(g->gridModel()->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("E-mail"));

        ModalHookGuard hook;
        QStringList captions;
        // The hook stands in for the user: it fills the dialog, clicks save and hands back the
        // dialog's result as the result of the modal run.
        hook.set([&](QDialog &d) {
            captions << d.windowTitle();
            typeInto(child<QLineEdit>(d, "fedtCustomerName"), QStringLiteral(" 乙 "));
            child<QComboBox>(d, "fcomboSex")->setCurrentIndex(1);
            // Real key clicks go through the field's input filter: the letter in 139x-01 is
            // dropped and the grid shows 139-01.
            QTest::keyClicks(child<QLineEdit>(d, "tsedtMobile"), QStringLiteral("139x-01"));
            QTest::mouseClick(child<QPushButton>(d, "btnSave"), Qt::LeftButton);
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnAdd"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("增加会员成功!"));
        // The new member has no card, so it appears once with an empty card column, while the name
        // typed with surrounding spaces is listed trimmed.
        QCOMPARE(columnTexts(g, 1), (QStringList{"甲", "甲", "乙"}));
        QCOMPARE(columnTexts(g, 0), (QStringList{"A1", "A2", ""}));
        // Combo index 1 is saved and shown as the second sex value.
        QCOMPARE(g->gridModel()->displayText(2, 3), QStringLiteral("女"));
        QCOMPARE(g->gridModel()->displayText(2, 5), QStringLiteral("139-01"));

        // Modify the member of the second row: its fields are loaded, the ID number reaches its cards.
        g->setCurrentDataRow(1);
        QString loaded;
        hook.set([&](QDialog &d) {
            captions << d.windowTitle();
            loaded = child<QLineEdit>(d, "fedtCustomerName")->text();
            // Setting the ID number on modify is copied onto both of the member's cards, as the
            // CardInfo count of 2 and the grid's ID column show.
            typeInto(child<QLineEdit>(d, "fedtCustomerID"), QStringLiteral("3201"));
            QTest::mouseClick(child<QPushButton>(d, "btnSave"), Qt::LeftButton);
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnModify"), Qt::LeftButton);
        QCOMPARE(loaded, QStringLiteral("甲"));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改会员成功!"));
        QCOMPARE(captions, (QStringList{"新增会员", "修改会员"}));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from CardInfo where CustomerID='3201'")).toInt(), 2);
        QCOMPARE(columnTexts(g, 2), (QStringList{"3201", "3201", ""}));

        // Delete asks first; No keeps everything.
        g->setCurrentDataRow(0);
        // The queued false answers No to the delete question, so all three rows stay; the second
        // click has no queued answer and the member is deleted.
        app.prompts.answers.enqueue(false);
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("删除该会员卡，将删除该会员卡所有的消费信息。确认要删除吗?"));
        QCOMPARE(app.prompts.shown.last().kind, QStringLiteral("question"));
        QCOMPARE(columnTexts(g, 1).size(), 3);
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        // Deleting the member of row 0 removes both of its card rows and every card in CardInfo,
        // leaving only the cardless member.
        QCOMPARE(columnTexts(g, 1), QStringList{"乙"});
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from CardInfo")).toInt(), 0);
    }

    // 导入: a workbook is chosen, imported, its message shown and the list re-opened; a cancelled
    // choice does nothing, a failed import leaves the list as it was.
    void importButtonImportsTheChosenWorkbook() {
        // Files for the import are handed over through app.prompts.files; with the queue empty the
        // file choice returns nothing and no prompt at all is shown.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addMember(app, QStringLiteral("甲"));
        TfrmVip_KyZL w(*app.ctx);
        w.show();
        DataGrid *g = w.grid();
        auto *other = child<QToolButton>(w, "tbtnOther");

        QTest::mouseClick(other, Qt::LeftButton); // no file chosen
        QVERIFY(app.prompts.shown.isEmpty());

        app.prompts.files.enqueue(QStringLiteral(TARVEL_TEST_DATA "/toolong.xlsx"));
        QTest::mouseClick(other, Qt::LeftButton);
        // A malformed row makes the whole import fail with an error prompt naming that customer,
        // and none of the workbook's rows reach the list.
        QCOMPARE(app.prompts.lastText(), QStringLiteral("客户<乙>所在的数据行格式不正确,数据导入失败!"));
        QCOMPARE(app.prompts.shown.back().icon, Prompts::Icon::Error);
        QCOMPARE(columnTexts(g, 1), QStringList{"甲"});

        app.prompts.files.enqueue(QStringLiteral(TARVEL_TEST_DATA "/members.xlsx"));
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("数据导入完成!"));
        QCOMPARE(app.prompts.shown.back().title, QStringLiteral("提示"));
        // After a good import the list is re-opened, with the four imported members following the
        // existing one and their phone numbers read from the workbook.
        QCOMPARE(columnTexts(g, 1), (QStringList{"甲", "张三", "李四", "王五", "赵六"}));
        QCOMPARE(g->gridModel()->displayText(1, 5), QStringLiteral("13800138000"));
        // The progress dialog is looked up by object name to check that it is gone once the import
        // ends.
        QVERIFY(!w.findChild<QProgressDialog *>(QStringLiteral("importProgress")));
    }

    // refuseWrites makes deletes on CustomerInfo fail, so the window must report the failure and
    // keep the row.
    void deleteFailureIsShownAndTheListStays() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addMember(app, QStringLiteral("甲"));
        TfrmVip_KyZL w(*app.ctx);
        w.show();
        app.refuseWrites(QStringLiteral("CustomerInfo"), QStringLiteral("delete"), QStringLiteral("locked"));
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("删除客户操作失败!"));
        QCOMPARE(columnTexts(w.grid(), 1), QStringList{"甲"});
    }

    // The search value is matched as literal text: % in the typed value finds only the name that
    // holds a %, not every name.
    void quickFindMatchesTheTypedTextLiterally() {
        TestApp app;
        addMember(app, QStringLiteral("张三"));
        addMember(app, QStringLiteral("张%"));
        addMember(app, QStringLiteral("李四"));
        TfrmVip_KyZL w(*app.ctx);
        w.show();
        auto *fields = child<QComboBox>(w, "fcomboZD");
        auto *value = child<QLineEdit>(w, "fedtValue");
        QCOMPARE(fields->currentText(), QStringLiteral("会员卡号"));
        fields->setCurrentIndex(members::ByName);
        // Setting the index alone does not emit activated, so it is emitted by hand to run the
        // window's handler, which moves focus to the value box.
        emit fields->activated(members::ByName);
        QCOMPARE(w.focusWidget(), value);
        typeInto(value, QStringLiteral("张%"));
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(columnTexts(w.grid(), 1), QStringList{"张%"});
        typeInto(value, QStringLiteral("张"));
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(columnTexts(w.grid(), 1), (QStringList{"张三", "张%"}));
        // A change re-opens the whole list.
        w.refresh();
        QCOMPARE(columnTexts(w.grid(), 1).size(), 3);
    }

    // Checks the new-member defaults, the refusal of a blank name and the input filters on the
    // number fields.
    void dialogRefusesBlankNameAndTakesDigitsOnly() {
        TestApp app;
        Tfrmxt_AddCustomer d(*app.ctx, QStringLiteral("Add"), -1);
        d.show();
        QCOMPARE(child<QComboBox>(d, "fcomboSex")->currentText(), QStringLiteral("男"));
        QCOMPARE(child<QDateEdit>(d, "dpSR")->date(), QDate(2026, 12, 1));
        typeInto(child<QLineEdit>(d, "fedtCustomerName"), QStringLiteral("   "));
        // A name of spaces only counts as blank: save shows the prompt, puts focus on the name box
        // and leaves the dialog rejected.
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入会员姓名!"));
        QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtCustomerName"));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // Each of these fields keeps digits and hyphens only: 1a2-3 followed by a space becomes
        // 12-3.
        for (const char *name : {"fedtCustomerID", "fedtPostalCode", "fedtTelephone", "tsedtMobile", "fedtFax"}) {
            auto *e = child<QLineEdit>(d, name);
            QTest::keyClicks(e, QStringLiteral("1a2-3 "));
            QCOMPARE(e->text(), QStringLiteral("12-3"));
        }
        // A resident ID number's check character ends the number: only after 17 digits, stored upper-case.
        auto *id = child<QLineEdit>(d, "fedtCustomerID");
        id->clear();
        // This input holds only 16 digits (10 before the hyphen, 6 after), so the trailing x is
        // refused.
        QTest::keyClicks(id, QStringLiteral("1101011990-050600x"));
        QCOMPARE(id->text(), QStringLiteral("1101011990-050600"));
        id->clear();
        // The first x comes after one digit and is dropped; the x after the 17th digit is taken as
        // X and the final 9 is refused because the number is complete.
        QTest::keyClicks(id, QStringLiteral("1x1010119900506001x9"));
        QCOMPARE(id->text(), QStringLiteral("11010119900506001X"));
        typeInto(child<QLineEdit>(d, "fedtCustomerName"), QStringLiteral("丙"));
        d.save();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(
            app.db().scalar(QStringLiteral("select BirthDay from CustomerInfo where CustomerName='丙'")).toString(),
            QStringLiteral("2026-12-01"));
        QCOMPARE(
            app.db().scalar(QStringLiteral("select CustomerID from CustomerInfo where CustomerName='丙'")).toString(),
            QStringLiteral("11010119900506001X"));
    }

    // A record with a birthday that is not a date, an unknown sex and photo bytes that are not a
    // picture is opened and saved without change.
    void dialogKeepsWhatItCannotShow() {
        TestApp app;
        const qint64 id = addMember(app, QStringLiteral("丁"));
        const QByteArray odd("not a picture");
        app.db().exec(QStringLiteral("update CustomerInfo set BirthDay='五月初六',Sex='?',ZP=:zp where CustID=:id"),
                      {{QStringLiteral(":zp"), odd}, {QStringLiteral(":id"), id}});
        {
            Tfrmxt_AddCustomer d(*app.ctx, QStringLiteral("Modify"), id);
            // Sex '?' matches no combo entry, so nothing is selected and saving stores an empty
            // Sex.
            QCOMPARE(child<QComboBox>(d, "fcomboSex")->currentIndex(), -1);
            d.save();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        // The date text and the photo bytes, which the dialog cannot show, come back unchanged
        // after the save.
        QCOMPARE(field(app.db(), QStringLiteral("BirthDay"), id), QStringLiteral("五月初六"));
        QCOMPARE(
            app.db()
                .scalar(QStringLiteral("select ZP from CustomerInfo where CustID=:id"), {{QStringLiteral(":id"), id}})
                .toByteArray(),
            odd);
        QCOMPARE(field(app.db(), QStringLiteral("Sex"), id), QString());
        {
            Tfrmxt_AddCustomer d(*app.ctx, QStringLiteral("Modify"), id);
            // Once the user sets a real date it replaces the kept text.
            child<QDateEdit>(d, "dpSR")->setDate(QDate(1980, 1, 2));
            d.save();
        }
        QCOMPARE(field(app.db(), QStringLiteral("BirthDay"), id), QStringLiteral("1980-01-02"));
    }

    // Loads photos of mixed case extensions and formats and checks that each is turned into BMP
    // bytes, kept on save and cleared to NULL.
    void photoIsStoredAsABitmap() {
        TestApp app;
        const qint64 id = addMember(app, QStringLiteral("戊"));
        const QString png = writeImage(app.dir.path(), QStringLiteral("p.PNG"), "PNG");
        const QString jpg = writeImage(app.dir.path(), QStringLiteral("q.JpG"), "JPG");
        const QString bad = app.dir.path() + QStringLiteral("/bad.bmp");
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file starts with the BMP signature but holds no bitmap, so loading must fail on
            // decoding rather than on the extension.
            f.write("BM but not really");
        }
        Tfrmxt_AddCustomer d(*app.ctx, QStringLiteral("Modify"), id);
        d.show();
        // A failed load shows the file error prompt and leaves the photo empty.
        QVERIFY(!d.loadPhotoFile(bad));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("打开文件错误!"));
        QCOMPARE(app.prompts.shown.last().title, QStringLiteral("提示"));
        QVERIFY(d.photoBytes().isEmpty());
        // Chosen through the file prompt, as the menu and a double click do.
        app.prompts.files.enqueue(jpg);
        d.choosePhoto();
        QVERIFY(d.photoBytes().startsWith("BM"));
        app.prompts.files.enqueue(png);
        // A double click on the photo label asks for a file the same way as choosePhoto, taking
        // the next queued path.
        QTest::mouseDClick(child<QLabel>(d, "imgZP"), Qt::LeftButton);
        QVERIFY(d.photoBytes().startsWith("BM"));
        QVERIFY(!child<QLabel>(d, "imgZP")->pixmap().isNull());
        d.save();
        const QByteArray stored =
            app.db()
                .scalar(QStringLiteral("select ZP from CustomerInfo where CustID=:id"), {{QStringLiteral(":id"), id}})
                .toByteArray();
        QCOMPARE(stored, d.photoBytes());
        const QImage back = QImage::fromData(stored, "BMP");
        // A 40×50 picture already fits the box, so its stored size is unchanged.
        QCOMPARE(back.size(), QSize(40, 50));

        // Opening the record again shows the stored photo; clearPhoto then saves ZP as NULL, not
        // as empty bytes.
        Tfrmxt_AddCustomer again(*app.ctx, QStringLiteral("Modify"), id);
        QVERIFY(!child<QLabel>(again, "imgZP")->pixmap().isNull());
        again.clearPhoto();
        again.save();
        QVERIFY(
            app.db()
                .scalar(QStringLiteral("select ZP from CustomerInfo where CustID=:id"), {{QStringLiteral(":id"), id}})
                .isNull());
    }

    // Rows give a source size and format and the size expected in the 480×640 box. 4000×3000 takes
    // the smaller of 480/4000 and 640/3000, i.e. 0.12, giving 480×360; 200×900 is bound by height,
    // 0.711, giving 142×640. For 481×640 the height is 480×640/481 = 638.67, and 638 is expected;
    // 5000×2 would shrink to 0.19 of a row but keeps 1.
    void photoIsScaledToFitTheBox_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("phone photo") << QSize(4000, 3000) << QByteArray("JPG") << QSize(480, 360);
        QTest::newRow("portrait") << QSize(3000, 4000) << QByteArray("PNG") << QSize(480, 640);
        QTest::newRow("wide bitmap") << QSize(2000, 500) << QByteArray("BMP") << QSize(480, 120);
        QTest::newRow("tall and narrow") << QSize(200, 900) << QByteArray("PNG") << QSize(142, 640);
        QTest::newRow("one pixel too wide") << QSize(481, 640) << QByteArray("PNG") << QSize(480, 638);
        QTest::newRow("a thin strip") << QSize(5000, 2) << QByteArray("PNG") << QSize(480, 1);
        QTest::newRow("the box itself") << QSize(480, 640) << QByteArray("PNG") << QSize(480, 640);
        QTest::newRow("small, never enlarged") << QSize(40, 50) << QByteArray("JPG") << QSize(40, 50);
    }
    void photoIsScaledToFitTheBox() {
        QFETCH(QSize, size);
        QFETCH(QByteArray, format);
        QFETCH(QSize, stored);
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 id = addMember(app, QStringLiteral("庚"));
        // The file extension follows the format in lower case, so the loader sees a matching
        // extension for each row.
        const QString path = app.dir.path() + QStringLiteral("/photo.") + QString::fromLatin1(format).toLower();
        QVERIFY(twoHalves(size).save(path, format.constData()));
        Tfrmxt_AddCustomer d(*app.ctx, QStringLiteral("Modify"), id);
        QVERIFY(d.loadPhotoFile(path));
        d.save();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const QByteArray bytes = storedPhoto(app.db(), id);
        QVERIFY(bytes.startsWith("BM"));
        const QImage back = QImage::fromData(bytes, "BMP");
        QCOMPARE(back.size(), stored);
        // At most a bitmap of the box, whatever the file was.
        QVERIFY2(bytes.size() <= 480 * 640 * 4 + 1024, qPrintable(QString::number(bytes.size())));
        // Rows 2 pixels high or less are too thin for the colour sampling, so the thin strip only
        // checks the size.
        if (back.height() > 2) {
            QVERIFY(reddish(back.pixel(back.width() / 4, back.height() / 2)));
            QVERIFY(bluish(back.pixel(back.width() * 3 / 4, back.height() / 2)));
        }
    }

    // Writes a landscape JPEG that carries a 90 degree turn, then checks that the turn is applied
    // before the fit.
    void photoTurnedByItsFileIsFittedAfterTheTurn() {
        // A phone writes a portrait photo as a landscape picture and the turn to show it upright.
        TestApp app;
        const QString path = app.dir.path() + QStringLiteral("/turned.jpg");
        QImageWriter writer(path, "jpeg");
        // Some Qt builds cannot write the turn into a JPEG, and the test is skipped there rather
        // than failing.
        if (!writer.supportsOption(QImageIOHandler::ImageTransformation))
            QSKIP("this Qt writes no turn into a JPEG");
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(twoHalves(QSize(4000, 3000))));
        Tfrmxt_AddCustomer d(*app.ctx, QStringLiteral("Add"), -1);
        QVERIFY(d.loadPhotoFile(path));
        const QImage back = QImage::fromData(d.photoBytes(), "BMP");
        // After the turn 4000×3000 becomes 3000×4000, which fits the box at 0.16 as 480×640.
        QCOMPARE(back.size(), QSize(480, 640));
        // Turned a quarter clockwise: the left half is now on top.
        QVERIFY(reddish(back.pixel(back.width() / 2, back.height() / 4)));
        QVERIFY(bluish(back.pixel(back.width() / 2, back.height() * 3 / 4)));
    }

    // Seeds one member with a bitmap far larger than the box and one with a bitmap that fits, both
    // written straight into ZP.
    void storedPhotoIsScaledWhenSavedAgain() {
        // A record saved before photos were scaled: opening and saving it stores the scaled photo.
        // A photo that fits is kept byte for byte.
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 big = addMember(app, QStringLiteral("辛"));
        const qint64 small = addMember(app, QStringLiteral("壬"));
        const QByteArray bigBytes = bitmapBytes(twoHalves(QSize(4000, 3000)));
        const QByteArray smallBytes = bitmapBytes(twoHalves(QSize(48, 64)));
        // Ensures the seeded photo really is a large unscaled bitmap, so the size check after
        // saving shows the shrink.
        QVERIFY(bigBytes.size() > 30 * 1000 * 1000);
        for (const auto &[id, bytes] : {std::pair{big, bigBytes}, std::pair{small, smallBytes}})
            app.db().exec(QStringLiteral("update CustomerInfo set ZP=:zp where CustID=:id"),
                          {{QStringLiteral(":zp"), bytes}, {QStringLiteral(":id"), id}});
        {
            Tfrmxt_AddCustomer d(*app.ctx, QStringLiteral("Modify"), big);
            d.save();
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        const QByteArray scaled = storedPhoto(app.db(), big);
        // The 4000×3000 photo is stored as 480×360, well under a million bytes.
        QCOMPARE(QImage::fromData(scaled, "BMP").size(), QSize(480, 360));
        QVERIFY(scaled.size() < 1000 * 1000);
        {
            Tfrmxt_AddCustomer d(*app.ctx, QStringLiteral("Modify"), small);
            // A photo that fits is loaded and saved without being encoded again, so its bytes stay
            // identical.
            QCOMPARE(d.photoBytes(), smallBytes);
            d.save();
        }
        QCOMPARE(storedPhoto(app.db(), small), smallBytes);
    }

    // CardInfo updates are refused, so saving a changed name, which also updates the member's
    // cards, fails part way through.
    void modifyFailureRollsBackAndKeepsTheDialogOpen() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        const qint64 id = addMember(app, QStringLiteral("己"));
        addCard(app.db(), QStringLiteral("C1"), id);
        app.refuseWrites(QStringLiteral("CardInfo"), QStringLiteral("update"), QStringLiteral("locked"));
        // The OpLog count is read before the save so a log row written inside the failed save
        // would show as a difference.
        const int logs = app.db().scalar(QStringLiteral("select count(*) from OpLog")).toInt();
        Tfrmxt_AddCustomer d(*app.ctx, QStringLiteral("Modify"), id);
        d.show();
        typeInto(child<QLineEdit>(d, "fedtCustomerName"), QStringLiteral("己二"));
        d.save();
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(app.prompts.shown.last().icon, Prompts::Icon::Error);
        QVERIFY(app.prompts.lastText().startsWith(QStringLiteral("保存会员资料失败")));
        // The name, the log count and the closed transaction show that the customer update was
        // rolled back with the card update, while the dialog stays rejected and open.
        QCOMPARE(field(app.db(), QStringLiteral("CustomerName"), id), QStringLiteral("己"));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from OpLog")).toInt(), logs);
        QVERIFY(!app.db().inTransaction());
    }

    // Three members differ in name, phone prefix and FSBZ, so each filter of the picker removes a
    // known set.
    void memberPickerSearchesFiltersAndChooses() {
        TestApp app;
        addMember(app, QStringLiteral("张三"), QStringLiteral("021-1"), 1);
        const qint64 pct = addMember(app, QStringLiteral("张%"), QStringLiteral("010-2"));
        addMember(app, QStringLiteral("李四"), QStringLiteral("010-3"));
        TfrmJB_SelCustomerInfo p(*app.ctx);
        p.show();
        QCOMPARE(p.windowTitle(), QStringLiteral("会员选择"));
        DataGrid *g = p.grid();
        QCOMPARE(columnTexts(g, 0), (QStringList{"张三", "张%", "李四"}));
        auto *name = child<QLineEdit>(p, "tsedtXM");
        auto *phone = child<QLineEdit>(p, "tsedtDH");
        typeInto(name, QStringLiteral("张%"));
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(columnTexts(g, 0), QStringList{"张%"});
        typeInto(name, QStringLiteral("张"));
        typeInto(phone, QStringLiteral("010"));
        QTest::keyClick(phone, Qt::Key_Return);
        // Name and phone filters combine: 张 alone matches two names, and the phone prefix 010
        // keeps only 张%.
        QCOMPARE(columnTexts(g, 0), QStringList{"张%"});
        phone->clear();
        QTest::mouseClick(child<QPushButton>(p, "btnQuery"), Qt::LeftButton);
        auto *issued = child<QComboBox>(p, "tseCmbo");
        // Changing the issued filter re-queries at once: the FSBZ=1 member is issued, the other 张
        // name is not.
        issued->setCurrentIndex(members::IssuedOnly);
        QCOMPARE(columnTexts(g, 0), QStringList{"张三"});
        issued->setCurrentIndex(members::NotIssued);
        QCOMPARE(columnTexts(g, 0), QStringList{"张%"});
        QTest::mouseClick(child<QPushButton>(p, "btnOk"), Qt::LeftButton);
        QCOMPARE(p.result(), int(QDialog::Accepted));
        QCOMPARE(p.chosen(), pct);

        TfrmJB_SelCustomerInfo empty(*app.ctx);
        empty.show();
        // The underscore is matched literally, so no member is found and OK only shows a prompt,
        // leaving the picker open.
        typeInto(child<QLineEdit>(empty, "tsedtXM"), QStringLiteral("_"));
        empty.query();
        QTest::mouseClick(child<QPushButton>(empty, "btnOk"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("没有可选择的客户资料!"));
        QVERIFY(empty.isVisible());

        // The entry returns the chosen member, and 0 when cancelled.
        ModalHookGuard hook([](QDialog &d) {
            QTest::mouseClick(child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
            return d.result();
        });
        // id starts at -5 so the check that a cancel writes 0 cannot pass by accident.
        qint64 id = -5;
        QCOMPARE(SelectCustomer(*app.ctx, nullptr, id), int(QDialog::Rejected));
        QCOMPARE(id, 0);
        hook.set([](QDialog &d) {
            auto *grid = d.findChild<DataGrid *>(QStringLiteral("DBGridEh1"));
            grid->setCurrentDataRow(2);
            // Activating row 2 chooses that member and accepts the dialog, as a double click
            // would.
            emit grid->rowActivated(2);
            return d.result();
        });
        QCOMPARE(SelectCustomer(*app.ctx, nullptr, id), int(QDialog::Accepted));
        QCOMPARE(field(app.db(), QStringLiteral("CustomerName"), id), QStringLiteral("李四"));
    }

    // The card picker is tested from keyboard only: filtering while typing, Enter into the grid,
    // F3, Esc and F4.
    void cardPickerIsKeyboardDriven() {
        TestApp app;
        app.db().exec(QStringLiteral("insert into RebateInfo(TypeName) values('金卡')"));
        const qint64 a = addMember(app, QStringLiteral("甲"));
        for (const QString &c :
             {QStringLiteral("0012"), QStringLiteral("1200"), QStringLiteral("5123"), QStringLiteral("12%")})
            addCard(app.db(), c, a);
        Tfrmcx_selcustcardinfo p(*app.ctx);
        p.show();
        QCOMPARE(p.windowTitle(), QStringLiteral("会员卡信息"));
        QVERIFY(p.windowFlags() & Qt::FramelessWindowHint);
        auto *box = child<QLineEdit>(p, "tesEdt1");
        QCOMPARE(p.focusWidget(), box);
        DataGrid *g = p.grid();
        // Cards are listed in text order of their IDs, so 12% comes before 1200.
        QCOMPARE(columnTexts(g, 0), (QStringList{"0012", "12%", "1200", "5123"}));
        QCOMPARE(g->gridModel()->displayText(0, 5), QStringLiteral("50.50"));
        // The cards that hold the typed text anywhere.
        QTest::keyClicks(box, QStringLiteral(" 12"));
        QCOMPARE(columnTexts(g, 0), (QStringList{"0012", "12%", "1200", "5123"}));
        // Appending % leaves the text 12%, which only the card 12% holds, so % is matched
        // literally here too.
        QTest::keyClicks(box, QStringLiteral("%"));
        QCOMPARE(columnTexts(g, 0), QStringList{"12%"});
        box->clear();
        QCOMPARE(columnTexts(g, 0).size(), 4);
        // Enter in the box goes into the grid; Enter there chooses.
        QTest::keyClicks(box, QStringLiteral("51"));
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(p.focusWidget(), static_cast<QWidget *>(g));
        QVERIFY(p.isVisible());
        QTest::keyClick(g, Qt::Key_Return);
        QCOMPARE(p.result(), int(QDialog::Accepted));
        QCOMPARE(p.cardId(), QStringLiteral("5123"));
        QCOMPARE(p.customerName(), QStringLiteral("甲"));

        // F3 chooses only with a row; Esc in the box and F4 close without a choice.
        Tfrmcx_selcustcardinfo none(*app.ctx);
        none.show();
        // No card holds 9, so F3 has no row to choose and the picker stays open.
        QTest::keyClicks(child<QLineEdit>(none, "tesEdt1"), QStringLiteral("9"));
        QTest::keyClick(child<QLineEdit>(none, "tesEdt1"), Qt::Key_F3);
        QVERIFY(none.isVisible());
        QTest::keyClick(child<QLineEdit>(none, "tesEdt1"), Qt::Key_Escape);
        QVERIFY(!none.isVisible());
        QCOMPARE(none.result(), int(QDialog::Rejected));
        Tfrmcx_selcustcardinfo f4(*app.ctx);
        f4.show();
        QTest::keyClick(f4.grid(), Qt::Key_F4);
        QCOMPARE(f4.result(), int(QDialog::Rejected));
        QVERIFY(!f4.isVisible());

        // The entry for the card windows: placed under the box, the chosen card handed back.
        QWidget caller;
        // The caller's line edit gives pick a place: the picker opens one pixel in and just under
        // the edit's bottom edge.
        auto *cardEdit = new QLineEdit(&caller);
        caller.move(100, 100);
        caller.show();
        QPoint placed;
        ModalHookGuard hook([&](QDialog &d) {
            placed = d.pos();
            d.show();
            QTest::keyClicks(child<QLineEdit>(d, "tesEdt1"), QStringLiteral("00"));
            QTest::keyClick(child<QLineEdit>(d, "tesEdt1"), Qt::Key_F3);
            return d.result();
        });
        QString card, name;
        // pick returns true and fills both out parameters when a card is chosen; the name pointer
        // is optional, as the second call leaves it out.
        QVERIFY(Tfrmcx_selcustcardinfo::pick(*app.ctx, cardEdit, &card, &name));
        QCOMPARE(card, QStringLiteral("0012"));
        QCOMPARE(name, QStringLiteral("甲"));
        QCOMPARE(placed, cardEdit->mapToGlobal(QPoint(1, cardEdit->height())));
        hook.set([](QDialog &d) {
            d.show();
            QTest::keyClick(child<QLineEdit>(d, "tesEdt1"), Qt::Key_Escape);
            return d.result();
        });
        card.clear();
        QVERIFY(!Tfrmcx_selcustcardinfo::pick(*app.ctx, cardEdit, &card));
        QVERIFY(card.isEmpty());
    }

    void memberTileOpensTheListByPermission() {
        TestApp app;
        TileRegistry registry;
        registerAllTiles(registry);
        ModalHookGuard hook;
        QString opened;
        // The hook returns 0 without running the dialog; only the object name of what the tile
        // opens is recorded.
        hook.set([&opened](QDialog &d) {
            opened = d.objectName();
            return 0;
        });
        registry.find(QStringLiteral("imgHY_XGHYXX"))(*app.ctx, nullptr);
        QCOMPARE(opened, QStringLiteral("TfrmVip_KyZL"));

        // m1 holds permission 2001 and m2 holds 2002; after ApplyPermissions only m1 finds the
        // member tile enabled.
        app.addOperator(QStringLiteral("m1"), QStringLiteral("1"), {2001});
        app.addOperator(QStringLiteral("m2"), QStringLiteral("1"), {2002});
        for (const QString &op : {QStringLiteral("m1"), QStringLiteral("m2")}) {
            app.loginAs(op);
            TfrmM_MHTSZ page(*app.ctx, registry);
            page.ApplyPermissions();
            QCOMPARE(child<QToolButton>(page, "imgHY_XGHYXX")->isEnabled(), op == QStringLiteral("m1"));
        }
    }
};

QTEST_MAIN(TestMemberWindows)
#include "tst_memberwindows.moc"
