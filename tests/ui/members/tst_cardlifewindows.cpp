/*
 * Drives the exchange, upgrade, loss and return windows through their widgets against a fresh test
 * database for each slot, and checks prompts, focus, grid contents and the rows left behind. Each
 * slot builds a Fixture, which logs in as admin and seeds two card types, two members and four
 * cards in different states, then opens one window on the fixture's context. Prompt answers are
 * queued before the click that asks for them. Modal pickers are answered by a hook installed with
 * ModalHookGuard. Some slots change rows directly between the window's lookup and its confirm, to
 * check that the window reads the card again before it writes.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/tileregistry.h"
#include "common/datagrid.h"
#include "common/modal.h"
#include "members/cardlife.h"
#include "members/uHYKGSJGOP.h"
#include "members/uTH_TKOP.h"
#include "members/ucx_selcustcardinfo.h"
#include "members/uvip_hk.h"
#include "members/uvip_ksj.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Inserts a card type with Rebate 90 and returns the new row's key, read back under CardType, so
// that cards and later asserts can refer to the type.
qint64 addType(Database &db, const QString &name) {
    return db.insert(QStringLiteral("insert into RebateInfo(TypeName,Rebate) values(:n,90)"),
                     {{QStringLiteral(":n"), name}}, QStringLiteral("CardType"));
}

// Adds a member with FSBZ set to 1 and returns its CustID key, which addCard needs as the card's
// owner.
qint64 addMember(Database &db, const QString &name, const QString &idNumber) {
    return db.insert(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,FSBZ) values(:n,:id,1)"),
                     {{QStringLiteral(":n"), name}, {QStringLiteral(":id"), idNumber}}, QStringLiteral("CustID"));
}

// Writes one card row with its state, balance and points. The balance is given in fen and bound as
// Money, so 12345 fen shows in the windows as 123.45.
void addCard(Database &db, const QString &id, qint64 cust, qint64 type, int state, qint64 balanceFen, int score) {
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardCustID,CardState,Balance,CurrentScore) "
                           "values(:c,:t,:cust,:s,:b,:sc)"),
            {{QStringLiteral(":c"), id},
             {QStringLiteral(":t"), type},
             {QStringLiteral(":cust"), cust},
             {QStringLiteral(":s"), state},
             {QStringLiteral(":b"), QVariant::fromValue(Money::fromFen(balanceFen))},
             {QStringLiteral(":sc"), score}});
}

// 金卡 and 银卡; 张三 holds A001 (金卡, 123.45, 50 points) and 5001 (银卡), 李四 the lost L001 and
// the returned R001.
struct Fixture {
    TestApp app;
    qint64 gold = 0, silver = 0;
    // Logs in before seeding, so every window opened on app.ctx acts as admin.
    Fixture() {
        app.loginAs(QStringLiteral("admin"));
        Database &db = app.db();
        gold = addType(db, QStringLiteral("金卡"));
        silver = addType(db, QStringLiteral("银卡"));
        const qint64 zhang = addMember(db, QStringLiteral("张三"), QStringLiteral("110101"));
        const qint64 li = addMember(db, QStringLiteral("李四"), QStringLiteral("220202"));
        // The states used here are the ones the upgrade grid names: 1 shows as 正在使用, 2 as 已挂失 and
        // 3 as 已退卡.
        addCard(db, QStringLiteral("A001"), zhang, gold, 1, 12345, 50);
        addCard(db, QStringLiteral("5001"), zhang, silver, 1, 0, 0);
        addCard(db, QStringLiteral("L001"), li, gold, 2, 2000, 7);
        addCard(db, QStringLiteral("R001"), li, silver, 3, 0, 9);
    }
    Database &db() { return app.db(); }
    // Reads CardState straight from the table, so asserts see what the window wrote rather than
    // what it shows.
    int state(const QString &card) {
        return db()
            .scalar(QStringLiteral("select CardState from CardInfo where CardID=:c"), {{QStringLiteral(":c"), card}})
            .toInt();
    }
};

// Clears the box before typing, so each call replaces the whole text. The keys go through the
// widget's own key handling, so input filters such as the digits-only boxes still apply.
void type(QWidget &w, const char *name, const QString &text) {
    auto *e = child<QLineEdit>(w, name);
    e->clear();
    QTest::keyClicks(e, text);
}

// Enter is what starts the lookup in these search boxes. type() alone leaves the listed results as
// they are, and lossWindow relies on that.
void typeAndEnter(QWidget &w, const char *name, const QString &text) {
    type(w, name, text);
    QTest::keyClick(child<QLineEdit>(w, name), Qt::Key_Return);
}

void click(QWidget &w, const char *name) {
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

QString label(QWidget &w, const char *name) {
    return child<QLabel>(w, name)->text();
}

// Collects one column's displayed text over the data rows, so formatting such as two-decimal money
// is checked as the user sees it.
QStringList shownColumn(DataGrid *g, int column) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, column);
    return out;
}

// Reads the horizontal header captions in column order, for comparison with the expected lists.
QStringList headers(DataGrid *g) {
    QStringList out;
    for (int c = 0; c < g->gridModel()->columnCount(); ++c)
        out << g->gridModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return out;
}

// A card picker hook that types text into the picker's box and chooses the first card.
modal::Hook pickerChoosing(const QString &text) {
    // The hook receives the picker dialog in place of its modal run. It shows the dialog before
    // sending keys, and hands back whatever result F3 left on it to the window that opened the
    // picker.
    return [text](QDialog &d) {
        d.show();
        QTest::keyClicks(child<QLineEdit>(d, "tesEdt1"), text);
        QTest::keyClick(child<QLineEdit>(d, "tesEdt1"), Qt::Key_F3);
        return d.result();
    };
}

} // namespace

class TestCardLifeWindows : public QObject {
    Q_OBJECT
private slots:
    void exchangeWindow() {
        Fixture f;
        Tfrmvip_hk w(*f.app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("换卡"));
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "fedtoldkh"));
        auto *field = child<QComboBox>(w, "comboLX");
        QCOMPARE(field->count(), 2);
        QCOMPARE(field->itemText(0), QStringLiteral("原会员卡号"));

        // Finding the old card.
        typeAndEnter(w, "fedtoldkh", {});
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("请输入会员卡号!"));
        // A prefix is enough in this window. R0 matches the returned card R001, which is refused,
        // and the box is emptied for retyping.
        typeAndEnter(w, "fedtoldkh", QStringLiteral("R0"));
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("已停用的会员卡号不能进行换卡操作!"));
        QVERIFY(child<QLineEdit>(w, "fedtoldkh")->text().isEmpty());
        // An unknown number resets the result labels to 0.00 and 0 before A0 loads A001.
        typeAndEnter(w, "fedtoldkh", QStringLiteral("Z"));
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("没有该会员卡信息!"));
        QCOMPARE(label(w, "lblResYE"), QStringLiteral("0.00"));
        QCOMPARE(label(w, "lblResJF"), QStringLiteral("0"));
        // The prefix A0 loads A001, shows its 12345 fen as 123.45, and moves focus on to the
        // new-number box.
        typeAndEnter(w, "fedtoldkh", QStringLiteral("A0"));
        QCOMPARE(label(w, "lblResKH"), QStringLiteral("A001"));
        QCOMPARE(label(w, "lblResXM"), QStringLiteral("张三"));
        QCOMPARE(label(w, "lblResYE"), QStringLiteral("123.45"));
        QCOMPARE(label(w, "lblResJF"), QStringLiteral("50"));
        auto *newBox = child<QLineEdit>(w, "fedtnewkh");
        QCOMPARE(w.focusWidget(), newBox);

        // Digits only in the new number; Enter moves on to 确定(&S).
        QTest::keyClicks(newBox, QStringLiteral("5a0x01"));
        // The letters are dropped as they are typed, so 5a0x01 becomes 5001. That is an existing
        // card number, which the next step uses to hit the duplicate check.
        QCOMPARE(newBox->text(), QStringLiteral("5001"));
        QTest::keyClick(newBox, Qt::Key_Return);
        QCOMPARE(w.focusWidget(), child<QPushButton>(w, "btnOk"));
        QTest::keyClick(w.focusWidget(), Qt::Key_Return);
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("该卡号已存在，请重新输入！"));
        QVERIFY(newBox->text().isEmpty());
        QCOMPARE(w.focusWidget(), newBox);

        // No keeps everything; Yes exchanges and starts afresh.
        QTest::keyClicks(newBox, QStringLiteral("9001"));
        // The queued false answers the confirmation with No, so A001 stays in state 1. The next
        // click has no queued answer and is expected to carry the exchange through.
        f.app.prompts.answers.enqueue(false);
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("确认要进行换卡操作吗?"));
        QCOMPARE(f.state(QStringLiteral("A001")), 1);
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("换卡操作完成!"));
        // The whole balance moves: 9001 holds the 12345 fen that A001 had, and A001 is left at
        // state 0.
        QCOMPARE(f.db().scalar(QStringLiteral("select Balance from CardInfo where CardID='9001'")).toLongLong(), 12345);
        QCOMPARE(f.state(QStringLiteral("A001")), 0);
        QVERIFY(label(w, "lblResKH").isEmpty());
        QCOMPARE(label(w, "lblResYE"), QStringLiteral("0.00"));
        QVERIFY(newBox->text().isEmpty());
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "fedtoldkh"));

        // Nothing on the panel.
        click(w, "btnOk");
        // After a completed exchange the panel is empty, so OK now asks for the old number first.
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("请输入原会员卡号!"));
    }

    void exchangeWindowByNameAndPicker() {
        Fixture f;
        Tfrmvip_hk w(*f.app.ctx);
        w.show();
        auto *field = child<QComboBox>(w, "comboLX");
        // Index 1 of comboLX switches the search from card number to member name, as the empty-box
        // prompt below shows.
        field->setCurrentIndex(1);
        typeAndEnter(w, "fedtoldkh", {});
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("请输入会员姓名!"));
        // The picker puts the member's name into the box under the name field, and the search runs.
        ModalHookGuard hook(pickerChoosing(QStringLiteral("L0")));
        click(w, "btnQuery");
        QCOMPARE(child<QLineEdit>(w, "fedtoldkh")->text(), QStringLiteral("李四"));
        QCOMPARE(label(w, "lblResKH"), QStringLiteral("L001"));
        // A lost card is exchanged and in use again under its new number.
        type(w, "fedtnewkh", QStringLiteral("7001"));
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("换卡操作完成!"));
        // The lost card L001, in state 2, is not refused, and the new card 7001 is written in
        // state 1.
        QCOMPARE(f.state(QStringLiteral("7001")), 1);
    }

    void exchangeWindowOldCardReturnedMeanwhile() {
        Fixture f;
        Tfrmvip_hk w(*f.app.ctx);
        w.show();
        typeAndEnter(w, "fedtoldkh", QStringLiteral("A001"));
        // The card is marked returned directly in the database after the window has loaded it, so
        // only a check made at confirm time can catch it.
        f.db().exec(QStringLiteral("update CardInfo set CardState=3 where CardID='A001'"));
        type(w, "fedtnewkh", QStringLiteral("9001"));
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("已停用的会员卡号不能进行换卡操作!"));
        QVERIFY(label(w, "lblResKH").isEmpty());
        QCOMPARE(w.focusWidget(), child<QLineEdit>(w, "fedtoldkh"));
        // The refused exchange must not have written card 9001 in use.
        QCOMPARE(f.state(QStringLiteral("9001")), 0);
    }

    void upgradeWindow() {
        Fixture f;
        // A third type is added after the fixture, so the type list holds three entries and one of
        // them can be deleted while the window is open.
        const qint64 temp = addType(f.db(), QStringLiteral("临时"));
        Tfrmvip_ksj w(*f.app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("卡升级"));
        auto *types = child<QComboBox>(w, "ComboBolx");
        QCOMPARE(types->count(), 3);
        // No type is preselected, which is why OK with a card chosen but no type asks for one.
        QCOMPARE(types->currentIndex(), -1);
        DataGrid *g = w.grid();
        QCOMPARE(g->gridModel()->dataRowCount(), 0);
        QCOMPARE(headers(g),
                 (QStringList{"会员卡号", "会员姓名", "证件号码", "卡内余额", "卡内积分", "卡类型", "卡状态"}));

        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("请先选择要升级的卡号!"));
        // Every state is listed, by member name.
        typeAndEnter(w, "fedtPKH", {});
        QCOMPARE(shownColumn(g, 0), (QStringList{"5001", "A001", "L001", "R001"}));
        QCOMPARE(shownColumn(g, 6), (QStringList{"正在使用", "正在使用", "已挂失", "已退卡"}));
        // A0 narrows the list to A001. Its balance shows in column 3, and its number is taken into
        // lblKH as the card to upgrade.
        typeAndEnter(w, "fedtPKH", QStringLiteral("A0"));
        QCOMPARE(shownColumn(g, 3), QStringList{"123.45"});
        QCOMPARE(label(w, "lblKH"), QStringLiteral("A001"));

        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("请选择新会员卡类型!"));
        QCOMPARE(w.focusWidget(), types);
        types->setCurrentIndex(types->findText(QStringLiteral("金卡")));
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("新会员卡类型不能跟原类型相同!"));
        QCOMPARE(w.focusWidget(), types);
        // A type deleted after the list was filled.
        f.db().exec(QStringLiteral("delete from RebateInfo where CardType=:k"), {{QStringLiteral(":k"), temp}});
        types->setCurrentIndex(types->findText(QStringLiteral("临时")));
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("该卡类型已被删除,请重新选择!"));

        types->setCurrentIndex(types->findText(QStringLiteral("银卡")));
        // Clearing the prompts lets the next assert show that a successful upgrade asks once and
        // shows no message afterwards.
        f.app.prompts.clear();
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.texts(), QStringList{QStringLiteral("确认要升级卡类型吗?")});
        QCOMPARE(f.db().scalar(QStringLiteral("select CardType from CardInfo where CardID='A001'")).toLongLong(),
                 f.silver);
        // After the upgrade the type choice is reset, and the grid reloads to show 银卡 for A001.
        QCOMPARE(types->currentIndex(), -1);
        QCOMPARE(shownColumn(g, 5), QStringList{"银卡"});
    }

    void lossWindow() {
        Fixture f;
        TfrmHYKGSJGOP w(*f.app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("卡挂失/取消挂失操作"));
        QVERIFY(child<QRadioButton>(w, "rbGS")->isChecked());
        QCOMPARE(label(w, "lblKHCaption"), QStringLiteral("当前要挂失的卡号:"));
        DataGrid *g = w.grid();
        QCOMPARE(headers(g), (QStringList{"会员卡号", "会员姓名", "证件号码", "卡内积分", "卡类型", "卡状态"}));
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("没有要挂失的卡号!"));

        // An empty box lists every card in use.
        typeAndEnter(w, "fedtPKH", {});
        // Only cards in state 1 are listed for a loss report, so L001 and R001 are left out.
        QCOMPARE(shownColumn(g, 0), (QStringList{"5001", "A001"}));
        // Selecting a row fills lblKH, and OK acts on that card.
        g->setCurrentDataRow(1);
        QCOMPARE(label(w, "lblKH"), QStringLiteral("A001"));
        f.app.prompts.answers.enqueue(false);
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("确认要挂失卡号<A001>?"));
        QCOMPARE(f.state(QStringLiteral("A001")), 1);
        // Typing without Enter does not search again, so OK still acts on the selected A001. With
        // no queued answer, this click is expected to report the loss.
        type(w, "fedtPKH", QStringLiteral("A"));
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("挂失成功!"));
        QCOMPARE(f.state(QStringLiteral("A001")), 2);
        QVERIFY(child<QLineEdit>(w, "fedtPKH")->text().isEmpty());
        // The list reloads after the loss, and A001 drops out because it is no longer in state 1.
        QCOMPARE(shownColumn(g, 0), QStringList{"5001"});

        // Another workstation reports the listed card lost first.
        f.db().exec(QStringLiteral("update CardInfo set CardState=2 where CardID='5001'"));
        // The window checks the card again at confirm time. It finds 5001 no longer in use, shows
        // cardlife::changedMessage, and leaves the grid with no rows and no chosen card.
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), cardlife::changedMessage());
        QCOMPARE(g->gridModel()->dataRowCount(), 0);
        QVERIFY(label(w, "lblKH").isEmpty());

        // The other choice lists the lost cards and cancels the report.
        child<QRadioButton>(w, "rbQXGS")->click();
        QCOMPARE(label(w, "lblKHCaption"), QStringLiteral("当前要解挂的卡号:"));
        QCOMPARE(shownColumn(g, 0), (QStringList{"5001", "A001", "L001"}));
        QCOMPARE(shownColumn(g, 5), (QStringList{"已挂失", "已挂失", "已挂失"}));
        g->setCurrentDataRow(1);
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("卡解挂成功!"));
        QCOMPARE(f.state(QStringLiteral("A001")), 1);
        // Two log rows under PurviewID 2007 are expected, one for the loss of A001 and one for its
        // cancellation. The direct update of 5001 writes none.
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from OpLog where PurviewID=2007")).toInt(), 2);
    }

    void returnWindow() {
        Fixture f;
        TfrmTH_TKOP w(*f.app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("会员退卡操作"));
        // comboLX offers four search modes here, against two in the exchange window.
        QCOMPARE(child<QComboBox>(w, "comboLX")->count(), 4);
        QCOMPARE(label(w, "lblKHCaption"), QStringLiteral("当前要退的会员卡号:"));
        DataGrid *g = w.grid();
        // The card number is typed whole.
        typeAndEnter(w, "fedtPKH", QStringLiteral("A00"));
        QCOMPARE(g->gridModel()->dataRowCount(), 0);
        click(w, "btnOk");
        // A00 found no row, so lblKH is empty and OK refuses.
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("没有要退的会员卡号!"));
        typeAndEnter(w, "fedtPKH", QStringLiteral("A001"));
        QCOMPARE(shownColumn(g, 3), QStringList{"123.45"});
        QCOMPARE(label(w, "lblKH"), QStringLiteral("A001"));

        // A001 holds 12345 fen, so returning it first asks whether to refund the balance. No
        // leaves the card in use and the dialog unaccepted.
        f.app.prompts.answers.enqueue(false);
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.shown.last().title, QStringLiteral("系统提示"));
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("此用户卡的余额不为零,是否清退用户金额?"));
        QCOMPARE(f.state(QStringLiteral("A001")), 1);
        QVERIFY(w.result() != QDialog::Accepted);
        // With no queued answer, the second click refunds and returns the card. The card reaches
        // state 3, the dialog is accepted, and a CardBill row of type 退卡 records the old balance,
        // 12345.
        click(w, "btnOk");
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("卡操作成功，退卡完成!"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(f.state(QStringLiteral("A001")), 3);
        QCOMPARE(f.db().scalar(QStringLiteral("select Amount from CardBill where OpType='退卡'")).toLongLong(), 12345);
    }

    void returnWindowFailureIsShown() {
        Fixture f;
        // Every insert into CardBill fails with the given text, so the return fails at the bill
        // write.
        f.app.refuseWrites(QStringLiteral("CardBill"), QStringLiteral("insert"), QStringLiteral("disk says no"));
        TfrmTH_TKOP w(*f.app.ctx);
        w.show();
        // By the member's name, through the picker.
        child<QComboBox>(w, "comboLX")->setCurrentIndex(1);
        ModalHookGuard hook(pickerChoosing(QStringLiteral("5001")));
        click(w, "btnQuery");
        // Picking 5001 fills the box with its owner 张三, and the search then lists both of 张三's
        // cards.
        QCOMPARE(child<QLineEdit>(w, "fedtPKH")->text(), QStringLiteral("张三"));
        QCOMPARE(shownColumn(w.grid(), 0), (QStringList{"5001", "A001"}));
        click(w, "btnOk"); // 5001 holds nothing: no question
        QCOMPARE(f.app.prompts.shown.last().icon, Prompts::Icon::Error);
        QCOMPARE(f.app.prompts.lastText(), QStringLiteral("退卡失败!"));
        QVERIFY(w.result() != QDialog::Accepted);
        // The failed bill write leaves the card in state 1 and the dialog unaccepted, so the state
        // change is not kept without the bill.
        QCOMPARE(f.state(QStringLiteral("5001")), 1);
    }

    void tilesOpenTheWindows() {
        Fixture f;
        TileRegistry registry;
        registerAllTiles(registry);
        QStringList opened;
        // The hook records each dialog's object name and returns Rejected, so each window opens
        // and closes without blocking.
        ModalHookGuard hook([&opened](QDialog &d) {
            opened << d.objectName();
            return int(QDialog::Rejected);
        });
        for (const char *tile : {"imgHY_HK", "imgHY_KSJ", "imgHY_GSQXGS", "imgHY_TK"}) {
            const auto open = registry.find(QString::fromLatin1(tile));
            QVERIFY2(open, tile);
            // Each tile must be found. Its opener is called with the context and a null parent.
            open(*f.app.ctx, nullptr);
        }
        QCOMPARE(opened, (QStringList{"Tfrmvip_hk", "Tfrmvip_ksj", "TfrmHYKGSJGOP", "TfrmTH_TKOP"}));
    }
};

QTEST_MAIN(TestCardLifeWindows)
#include "tst_cardlifewindows.moc"
