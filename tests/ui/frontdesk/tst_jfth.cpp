/*
 * Tests the points-exchange window Tfrmxf_jfth and its quantity dialog Tfrmsel_thspsl against a
 * seeded database. Each test builds a Fixture first, which logs in, seeds the data and sets stock
 * keeping, and only then constructs the window. It enters a card number with Return and then acts
 * through button clicks or emitted rowActivated signals while a modal hook answers any dialog.
 * Results are read back from labels, grid display text, recorded prompts and card 8001's
 * CurrentScore in the database, so each check covers both the screen and what was written.
 */
#include "testsupport.h"

#include "common/datagrid.h"
#include "frontdesk/usel_thspsl.h"
#include "frontdesk/uxf_jfth.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {
// Today is 2026-12-01. Card 8001 (张三, in use, 95 points), card 8002 reported lost. Gifts 毛巾 50
// points (stock 3), 拖鞋 100 (stock 5), 浴帽 20 (stock 10).
void addData(Database &db) {
    // The keys returned for the CardType and CustID columns are bound as :t and :z below, so both
    // card rows point at this card type and this customer.
    const qint64 type = db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values('金卡',90)"), {},
                                  QStringLiteral("CardType"));
    const qint64 zhang = db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,Sex) values('张三','男')"), {},
                                   QStringLiteral("CustID"));
    // Balance 5050 and TotalExpenditure 12345 appear as 50.50 and 123.45 in the labels, so these
    // columns hold hundredths. CardState 1 shows as 正在使用, and state 2 is refused as lost.
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardCustID,CardState,Balance,CurrentScore,"
                           "TotalExpenditure) values('8001',:t,:z,1,5050,95,12345),('8002',:t,:z,2,0,500,0)"),
            {{QStringLiteral(":t"), type}, {QStringLiteral(":z"), zhang}});
    // 拖鞋 costs 100 points, more than the card's 95, and it is the one gift missing from the lists
    // checked below. All three gifts fall inside the 2026-11-01 to 2026-12-31 window around today.
    db.exec(QStringLiteral("insert into ZKSP(ItemName,jf_num,DefItemSL,ksrq,jsrq) values"
                           "('毛巾',50,3,'2026-11-01','2026-12-31'),('拖鞋',100,5,'2026-11-01','2026-12-31'),"
                           "('浴帽',20,10,'2026-11-01','2026-12-31')"));
}

QString label(QWidget &w, const char *name) {
    // child<QLabel> looks the label up by object name, so a renamed widget breaks the test rather
    // than passing silently.
    return child<QLabel>(w, name)->text();
}

// Goes through the grid model's displayText for each data row, so checks compare the formatted
// text the user sees rather than the raw values.
QStringList column(DataGrid *grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->gridModel()->dataRowCount(); ++r)
        out << grid->gridModel()->displayText(r, c);
    return out;
}

QStringList titles(DataGrid *grid) {
    QStringList out;
    // Header titles are read with DisplayRole, which is how the tests confirm that the stock
    // column appears only when stock keeping is on.
    for (int c = 0; c < grid->gridModel()->columnCount(); ++c)
        out << grid->gridModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

// Return in the card box starts the lookup. Callers may pass padded text such as " 8001 ", which
// findsCardAndLists shows is trimmed.
void enterCard(QWidget &w, const QString &card) {
    auto *box = child<QLineEdit>(w, "tsedtKH");
    box->setText(card);
    QTest::keyClick(box, Qt::Key_Return);
}

qint64 points(Database &db) {
    // Reads straight from CardInfo, so a check proves the exchange was written, not just shown in
    // the label.
    return db.scalar(QStringLiteral("select CurrentScore from CardInfo where CardID='8001'")).toLongLong();
}

// Answers the quantity dialog with the units given (recording what it showed), or cancels it with -1.
modal::Hook quantity(int units, QStringList *seen) {
    return [units, seen](QDialog &d) {
        if (seen)
            *seen << d.objectName() + QLatin1Char('|') + d.windowTitle() + QLatin1Char('|') +
                         child<QLineEdit>(d, "edtSPMC")->text() + QLatin1Char('|') +
                         QString::number(child<QSpinBox>(d, "sedtSL")->value());
        // A negative unit count cancels without touching the spin box or the OK button.
        if (units < 0)
            return int(QDialog::Rejected);
        child<QSpinBox>(d, "sedtSL")->setValue(units);
        child<QPushButton>(d, "btnOK")->click();
        // Returns the dialog's own result after the click, so a quantity the dialog refuses leaves
        // the result at 0 instead of Accepted.
        return d.result();
    };
}

struct Fixture {
    TestApp app;
    // stock defaults to true. Every test creates its window after the Fixture, so the window sees
    // the stockKeeping value set here.
    explicit Fixture(bool stock = true) {
        app.loginAs(QStringLiteral("admin"));
        addData(app.db());
        app.ctx->settings.stockKeeping = stock;
    }
};
} // namespace

class TestJfth : public QObject {
    Q_OBJECT
private slots:
    // Before any card is entered the balance and points labels read 0.00 and 0. A successful
    // lookup shows no prompt and moves focus from the card box to the exchange button.
    void findsCardAndLists() {
        Fixture f;
        Tfrmxf_jfth w(*f.app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("积分兑换"));
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "tsedtKH"));
        QCOMPARE(label(w, "lblKNYE"), QStringLiteral("0.00"));
        QCOMPARE(label(w, "lblKNJF"), QStringLiteral("0"));
        enterCard(w, QStringLiteral(" 8001 "));
        QVERIFY(f.app.prompts.shown.isEmpty());
        QCOMPARE(label(w, "lblKH"), QStringLiteral("8001"));
        QCOMPARE(label(w, "lblXM"), QStringLiteral("张三"));
        QCOMPARE(label(w, "lblKLX"), QStringLiteral("金卡"));
        QCOMPARE(label(w, "lblKNYE"), QStringLiteral("50.50"));
        QCOMPARE(label(w, "lblKNJF"), QStringLiteral("95"));
        QCOMPARE(label(w, "lblLJXF"), QStringLiteral("123.45"));
        QCOMPARE(label(w, "lblKZT"), QStringLiteral("正在使用"));
        auto *gifts = child<DataGrid>(w, "dbgLP");
        // With stock keeping on, the gift grid has three columns: name, points and stock.
        QCOMPARE(titles(gifts), (QStringList{"礼品名称", "兑换积分", "库存数量"}));
        QCOMPARE(column(gifts, 0), (QStringList{"毛巾", "浴帽"}));
        QCOMPARE(titles(child<DataGrid>(w, "dbgYDH")), (QStringList{"礼品名称", "数 量", "兑换日期"}));
        QCOMPARE(w.focusWidget(), child<QPushButton>(w, "btnDH"));
        QCOMPARE(child<QLabel>(w, "lblKNJF")->accessibleName(), QStringLiteral("卡内积分"));
    }

    void refusedCardsLeaveNoCard_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << "9999"
                                 << "该会员卡号不存在!";
        QTest::newRow("lost") << "8002"
                              << "该卡已挂失!";
    }
    // A card is loaded first, so the test proves that a refused lookup also clears a card that was
    // already on screen rather than keeping it.
    void refusedCardsLeaveNoCard() {
        QFETCH(QString, card);
        QFETCH(QString, text);
        Fixture f;
        Tfrmxf_jfth w(*f.app.ctx);
        w.show();
        enterCard(w, QStringLiteral("8001"));
        enterCard(w, card);
        QCOMPARE(f.app.prompts.texts(), QStringList{text});
        QCOMPARE(f.app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(label(w, "lblKH"), QString());
        QCOMPARE(label(w, "lblKNJF"), QStringLiteral("0"));
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "tsedtKH"));
        f.app.prompts.clear();
        // With no card loaded, exchange only asks for a card, and the check below confirms the
        // points stay at 95.
        child<QPushButton>(w, "btnDH")->click();
        QCOMPARE(f.app.prompts.texts(), QStringList{QStringLiteral("请先选择会员卡号!")});
        QCOMPARE(points(f.app.db()), 95);
    }

    // Trace for 浴帽 at 20 points: three units cost 60, so 95 - 60 = 35 and stock goes from 10 to 7.
    // Taking back one unit returns 20 points (55) and one stock unit (8).
    void exchangeAskedQuantityThenCancelOneUnit() {
        Fixture f;
        Tfrmxf_jfth w(*f.app.ctx);
        w.show();
        enterCard(w, QStringLiteral("8001"));
        auto *gifts = child<DataGrid>(w, "dbgLP");
        gifts->setCurrentDataRow(1); // 浴帽
        QStringList seen;
        {
            ModalHookGuard hook(quantity(3, &seen));
            child<QPushButton>(w, "btnDH")->click();
        }
        // The dialog opened with the selected gift's name and a default quantity of 1 before the
        // hook set it to 3.
        QCOMPARE(seen, QStringList{QStringLiteral("Tfrmsel_thspsl|兑换商品数量|浴帽|1")});
        QVERIFY(f.app.prompts.shown.isEmpty());
        QCOMPARE(points(f.app.db()), 35);
        QCOMPARE(label(w, "lblKNJF"), QStringLiteral("35"));
        // The gift list keeps the points it was opened with until the card is loaded again.
        QCOMPARE(column(gifts, 0), (QStringList{"毛巾", "浴帽"}));
        // Column 2 is stock. 毛巾 keeps its 3 while 浴帽 drops by the three units exchanged.
        QCOMPARE(column(gifts, 2), (QStringList{"3", "7"}));
        auto *done = child<DataGrid>(w, "dbgYDH");
        QCOMPARE(column(done, 0), QStringList{QStringLiteral("浴帽")});
        QCOMPARE(column(done, 1), QStringList{QStringLiteral("3")});
        // The exchange date is the test application's clock time, not the real time.
        QCOMPARE(column(done, 2), QStringList{QStringLiteral("2026-12-01 10:00:00")});

        // A double click on the exchange takes back one unit.
        emit done->rowActivated(0);
        QCOMPARE(f.app.prompts.texts(), QStringList{QStringLiteral("成功取消商品<浴帽>积分兑换!")});
        // 35 + 20 = 55: a cancelled unit gives back its points at the gift's point price.
        QCOMPARE(points(f.app.db()), 55);
        QCOMPARE(label(w, "lblKNJF"), QStringLiteral("55"));
        QCOMPARE(column(done, 1), QStringList{QStringLiteral("2")});
        QCOMPARE(column(gifts, 2), (QStringList{"3", "8"}));
    }

    // No row is selected, so the first row, 毛巾 at 50 points, is used. Two units need 100 points,
    // which is more than 95, so the exchange is refused before anything is written.
    void notEnoughPointsForTheQuantity() {
        Fixture f;
        Tfrmxf_jfth w(*f.app.ctx);
        w.show();
        enterCard(w, QStringLiteral("8001"));
        ModalHookGuard hook(quantity(2, nullptr)); // 2 × 50 of 95
        child<QPushButton>(w, "btnDH")->click();
        QCOMPARE(f.app.prompts.texts(), QStringList{QStringLiteral("该会员卡的积分不够,不能进行兑换操作!")});
        QCOMPARE(points(f.app.db()), 95);
        QCOMPARE(child<DataGrid>(w, "dbgYDH")->gridModel()->dataRowCount(), 0);
    }

    // A cancelled quantity dialog leaves both the card points and the JF_THSP table untouched, and
    // it shows no prompt.
    void quantityCancelledWritesNothing() {
        Fixture f;
        Tfrmxf_jfth w(*f.app.ctx);
        w.show();
        enterCard(w, QStringLiteral("8001"));
        ModalHookGuard hook(quantity(-1, nullptr));
        child<QPushButton>(w, "btnDH")->click();
        QVERIFY(f.app.prompts.shown.isEmpty());
        QCOMPARE(points(f.app.db()), 95);
        QCOMPARE(f.app.db().scalar(QStringLiteral("select count(*) from JF_THSP")).toInt(), 0);
    }

    // The spin box allows 0, but OK with 0 shows a prompt, keeps the dialog visible and leaves the
    // result at 0. Only a positive value accepts, and quantity() then returns it.
    void quantityDialogRefusesZero() {
        Fixture f;
        Tfrmsel_thspsl d(*f.app.ctx, QStringLiteral("毛巾"));
        d.show();
        auto *sl = child<QSpinBox>(d, "sedtSL");
        QCOMPARE(sl->value(), 1);
        QCOMPARE(sl->minimum(), 0);
        QVERIFY(child<QLineEdit>(d, "edtSPMC")->isReadOnly());
        sl->setValue(0);
        child<QPushButton>(d, "btnOK")->click();
        QCOMPARE(f.app.prompts.texts(), QStringList{QStringLiteral("请输入兑换商品数量!")});
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), 0);
        sl->setValue(2);
        child<QPushButton>(d, "btnOK")->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.quantity(), 2);
    }

    // With stock keeping off, the stock column is gone and activating a row exchanges one unit at
    // once without the quantity dialog. That gives 95 - 50 = 45, and DefItemSL is not reduced.
    void withoutStockKeepingNoQuantityAsked() {
        Fixture f(false);
        Tfrmxf_jfth w(*f.app.ctx);
        w.show();
        enterCard(w, QStringLiteral("8001"));
        auto *gifts = child<DataGrid>(w, "dbgLP");
        QCOMPARE(titles(gifts), (QStringList{"礼品名称", "兑换积分"}));
        QStringList opened;
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        emit gifts->rowActivated(0); // 毛巾
        QCOMPARE(opened, QStringList{});
        QCOMPARE(points(f.app.db()), 45);
        QCOMPARE(f.app.db().scalar(QStringLiteral("select DefItemSL from ZKSP where ItemName='毛巾'")).toInt(), 3);
    }

    // Return in an empty card box opens the card picker instead of looking a card up. The hook
    // types 8001 and presses F3 inside it, which passes the chosen card back to the box and loads
    // it.
    void queryWithEmptyBoxOpensThePicker() {
        Fixture f;
        Tfrmxf_jfth w(*f.app.ctx);
        w.show();
        QStringList opened;
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName();
            d.show();
            QTest::keyClicks(child<QLineEdit>(d, "tesEdt1"), QStringLiteral("8001"));
            QTest::keyClick(child<QLineEdit>(d, "tesEdt1"), Qt::Key_F3);
            return d.result();
        });
        QTest::keyClick(child<QLineEdit>(w, "tsedtKH"), Qt::Key_Return);
        QCOMPARE(opened, QStringList{QStringLiteral("Tfrmcx_selcustcardinfo")});
        QCOMPARE(child<QLineEdit>(w, "tsedtKH")->text(), QStringLiteral("8001"));
        QCOMPARE(label(w, "lblKH"), QStringLiteral("8001"));
    }
};

QTEST_MAIN(TestJfth)
#include "tst_jfth.moc"
