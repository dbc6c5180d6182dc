/*
 * Drives the merge window TfrmKXFBD and the split window TfrmKXFCD against a fixture of five hand
 * cards and their bills, where the group a bill belongs to is the serial held in its JZDH column.
 * Each test builds a TestApp, seeds it with fixture, logs in, then works the window through its
 * named children: cmbZCZ for the main card, lvCZ and lvZCZ for the two card lists, and the add,
 * remove, OK and cancel buttons. Results are checked in two places: the window's own lists, and
 * the database read back through groups(). Messages land in app.prompts, and answers to yes/no
 * questions must be queued there before the click that asks them. The modal entry points are
 * checked through ModalHookGuard, which is handed each dialog and returns the result the test
 * chooses.
 */
#include "testsupport.h"

#include "frontdesk/merge.h"
#include "frontdesk/uxf_KXFBD.h"
#include "frontdesk/uxf_KXFCD.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// Consuming cards A01 (main bill, with A02's bill merged under it), A03 and A04 on bills of their
// own; B01 opened without lines.
void fixture(Database &db) {
    // Every card sits in the same room, so room plays no part in which cards can be grouped.
    db.exec(QStringLiteral("insert into K_Room(R_No,R_Name) values('101','大厅')"));
    // A01 to A04 have SP_State 1 and B01 has 2; each card's KHConsumeSN links it to its own bill
    // below.
    db.exec(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No,SP_State,KHConsumeSN,SP_SYSJ) values"
                           "('A01','普通','101',1,'202612010001','2026-12-01 09:00:00'),"
                           "('A02','普通','101',1,'202612010002','2026-12-01 09:10:00'),"
                           "('A03','普通','101',1,'202612010003','2026-12-01 09:20:00'),"
                           "('A04','普通','101',1,'202612010004','2026-12-01 09:30:00'),"
                           "('B01','普通','101',2,'202612010005','2026-12-01 09:40:00')"));
    // JZDH is the group key. A bill whose JZDH equals its own serial heads a group, and A02
    // carries A01's serial, so it is the only bill merged under another.
    db.exec(QStringLiteral("insert into ConsumeMaster(KHConsumeSN,XFSPH,XFRH,ConsumeTime,JZBZ,JZDH) values"
                           "('202612010001','A01','101','2026-12-01 09:00:00',0,'202612010001'),"
                           "('202612010002','A02','101','2026-12-01 09:10:00',0,'202612010001'),"
                           "('202612010003','A03','101','2026-12-01 09:20:00',0,'202612010003'),"
                           "('202612010004','A04','101','2026-12-01 09:30:00',0,'202612010004'),"
                           "('202612010005','B01','101','2026-12-01 09:40:00',0,'202612010005')"));
}

// Takes the two-digit suffix of a bill serial. It rebuilds the full serial and returns only the
// last two characters of that bill's JZDH, so "02" reads bill 202612010002 and yields "01" while
// A02 is merged under A01.
QString jzdh(Database &db, const char *serial) {
    return db
        .scalar(QStringLiteral("select JZDH from ConsumeMaster where KHConsumeSN=:b"),
                {{QStringLiteral(":b"), QStringLiteral("2026120100") + QString::fromLatin1(serial)}})
        .toString()
        .right(2);
}

// The group of every bill, by bill: "01 01 03 04 05" when A02's bill is merged under A01's.
QString groups(Database &db) {
    // Lists the suffixes in serial order, so the result can be compared as one fixed string.
    QStringList out;
    // Position n in the output is the group of bill n: "01 02 03 04 05" means no bill is merged.
    for (const char *b : {"01", "02", "03", "04", "05"})
        out << jzdh(db, b);
    return out.join(QLatin1Char(' '));
}

// Selects the row whose first column is exactly the card number.
void selectItem(QTreeWidget *list, const QString &card) {
    const auto found = list->findItems(card, Qt::MatchExactly, 0);
    // QVERIFY2 returns only from this helper. The failure is still recorded, but the calling test
    // carries on.
    QVERIFY2(!found.isEmpty(), qPrintable(card));
    list->setCurrentItem(found.first());
}

// Gives the combo's items in index order, so comparisons also check the order they are offered in.
QStringList combo(QComboBox *c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace

// Every slot builds its own TestApp and fixture, so no test depends on what another one wrote.
class TestMergeWindows : public QObject {
    Q_OBJECT
private slots:
    // Loading from a merged card opens the group of its main card. The combo offers A01, A03 and
    // A04, which head groups of their own; merged A02 and state-2 B01 are absent. otherCards holds
    // those main cards less the one shown.
    void mergeWindowOpensOnTheGroupsMainAndMerges() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmKXFBD w(*app.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("消费并单管理"));
        w.load(QStringLiteral("A02"));
        auto *main = child<QComboBox>(w, "cmbZCZ");
        auto *candidates = child<QTreeWidget>(w, "lvCZ");
        auto *group = child<QTreeWidget>(w, "lvZCZ");
        QCOMPARE(main->currentText(), QStringLiteral("A01"));
        QCOMPARE(combo(main), (QStringList{"A01", "A03", "A04"}));
        QCOMPARE(w.otherCards(), (QStringList{"A03", "A04"}));
        QCOMPARE(w.groupCards(), (QStringList{"A01", "A02"}));
        QCOMPARE(candidates->headerItem()->text(0), QStringLiteral("手牌号"));
        QCOMPARE(candidates->headerItem()->text(1), QStringLiteral("开单时间"));
        // Column 2 of the candidate list holds data that is never shown.
        QVERIFY(candidates->isColumnHidden(2));
        QCOMPARE(candidates->topLevelItem(0)->text(1), QStringLiteral("2026-12-01 09:20:00"));
        QCOMPARE(candidates->accessibleName(), QStringLiteral("可以合并的手牌号"));
        QCOMPARE(group->accessibleName(), QStringLiteral("已经并入的手牌号"));
        QCOMPARE(child<QPushButton>(w, "btnAdd")->text(), QStringLiteral(">>"));
        QCOMPARE(child<QPushButton>(w, "btnRemove")->text(), QStringLiteral("<<"));

        // Moving A03 in changes only the window: the database still reads "01 01 03 04 05" until
        // OK is pressed.
        selectItem(candidates, QStringLiteral("A03"));
        child<QPushButton>(w, "btnAdd")->click();
        QCOMPARE(w.groupCards(), (QStringList{"A01", "A02", "A03"}));
        QVERIFY(w.changed());
        QCOMPARE(groups(app.db()), QStringLiteral("01 01 03 04 05"));
        // Saving writes A01's serial into A03's JZDH. It then reloads the lists, so A03 leaves
        // both the candidates and the combo, and changed() goes back to false.
        child<QPushButton>(w, "btnOK")->click();
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("并单管理保存成功!")});
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("系统提示"));
        QCOMPARE(groups(app.db()), QStringLiteral("01 01 01 04 05"));
        QVERIFY(!w.changed());
        QCOMPARE(w.otherCards(), QStringList{"A04"});
        QCOMPARE(combo(main), (QStringList{"A01", "A04"}));
    }

    // Shows the window first so that the mouse events below reach a laid-out viewport.
    void movingRules() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmKXFBD w(*app.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.load(QStringLiteral("A01"));
        auto *candidates = child<QTreeWidget>(w, "lvCZ");
        auto *group = child<QTreeWidget>(w, "lvZCZ");
        // The main card stays; a member goes out; a double-click moves a candidate in.
        selectItem(group, QStringLiteral("A01"));
        child<QPushButton>(w, "btnRemove")->click();
        QCOMPARE(w.groupCards(), (QStringList{"A01", "A02"}));
        QVERIFY(!w.changed());
        // A member taken out goes back to the end of the candidate list, after A03 and A04.
        selectItem(group, QStringLiteral("A02"));
        child<QPushButton>(w, "btnRemove")->click();
        QCOMPARE(w.groupCards(), QStringList{"A01"});
        QCOMPARE(w.otherCards(), (QStringList{"A03", "A04", "A02"}));
        const auto a04 = candidates->findItems(QStringLiteral("A04"), Qt::MatchExactly, 0).first();
        candidates->setCurrentItem(a04);
        // The click selects the row and the double-click at the same point moves it, which is the
        // same move as btnAdd.
        const QPoint at = candidates->visualItemRect(a04).center();
        QTest::mouseClick(candidates->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(candidates->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w.groupCards(), (QStringList{"A01", "A04"}));

        // Without a main card nothing moves in.
        w.load(QString());
        QCOMPARE(child<QComboBox>(w, "cmbZCZ")->currentIndex(), -1);
        QVERIFY(w.groupCards().isEmpty());
        selectItem(candidates, QStringLiteral("A03"));
        child<QPushButton>(w, "btnAdd")->click();
        // The add is refused with the "提示" title, and focus goes to the combo so the user can pick
        // a main card.
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("请选择一个主手牌!")});
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(QApplication::focusWidget(), child<QWidget>(w, "cmbZCZ"));
        QVERIFY(w.groupCards().isEmpty());
        app.prompts.clear();
        // OK is refused the same way. The prompts were cleared first, so exactly one message is
        // expected here.
        child<QPushButton>(w, "btnOK")->click();
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("请选择一个主手牌!")});
    }

    void unsavedChangesAreAskedAbout() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmKXFBD w(*app.ctx);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.load(QStringLiteral("A01"));
        selectItem(child<QTreeWidget>(w, "lvCZ"), QStringLiteral("A03"));
        child<QPushButton>(w, "btnAdd")->click();

        // Closing: No keeps the window open.
        app.prompts.answers.enqueue(false);
        child<QPushButton>(w, "btnCancel")->click();
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("当前设置已经改变，确定要不保存退出?")});
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("系统提示"));
        QVERIFY(w.isVisible());

        // Another main card: Yes saves first, then the chosen card's group is shown.
        app.prompts.clear();
        auto *main = child<QComboBox>(w, "cmbZCZ");
        const int a04 = main->findText(QStringLiteral("A04"));
        main->setCurrentIndex(a04);
        // setCurrentIndex does not emit activated, so the test emits it to stand in for a user's
        // choice.
        emit main->activated(a04);
        // No answer is queued here. The test expects the change question to be followed by a save,
        // which puts A03 under A01 before A04's group is shown.
        QCOMPARE(app.prompts.texts(),
                 (QStringList{QStringLiteral("当前设置已经改变，是否保存修改?"), QStringLiteral("并单管理保存成功!")}));
        QCOMPARE(groups(app.db()), QStringLiteral("01 01 01 04 05"));
        QCOMPARE(main->currentText(), QStringLiteral("A04"));
        QCOMPARE(w.groupCards(), QStringList{"A04"});
        // Only A01 is left to offer: A03 now belongs to A01's group and A04 is the card shown.
        QCOMPARE(w.otherCards(), QStringList{"A01"});
        QVERIFY(!w.changed());

        // Unchanged: closes without a question.
        app.prompts.clear();
        // With nothing changed, cancel hides the window without asking anything.
        child<QPushButton>(w, "btnCancel")->click();
        QCOMPARE(app.prompts.texts(), QStringList{});
        QVERIFY(!w.isVisible());
    }

    // The split window reuses the merge window's widget names with the roles turned round: lvZCZ
    // lists what can be split off, and the arrows point the other way.
    void splitWindowTakesACardOut() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmKXFCD w(*app.ctx);
        QCOMPARE(w.windowTitle(), QStringLiteral("消费拆单管理"));
        w.load(QStringLiteral("A01"));
        QCOMPARE(child<QTreeWidget>(w, "lvZCZ")->accessibleName(), QStringLiteral("可拆分的手牌号"));
        QCOMPARE(child<QTreeWidget>(w, "lvCZ")->accessibleName(), QStringLiteral("已拆分的手牌号"));
        QCOMPARE(child<QPushButton>(w, "btnAdd")->text(), QStringLiteral("<<"));
        QCOMPARE(child<QPushButton>(w, "btnRemove")->text(), QStringLiteral(">>"));
        QCOMPARE(w.groupCards(), (QStringList{"A01", "A02"}));
        QVERIFY(w.otherCards().isEmpty()); // the split window lists no candidates
        selectItem(child<QTreeWidget>(w, "lvZCZ"), QStringLiteral("A02"));
        child<QPushButton>(w, "btnRemove")->click();
        QCOMPARE(w.otherCards(), QStringList{"A02"});
        // Saving resets A02's JZDH to its own serial, so the second group reads "02" again.
        child<QPushButton>(w, "btnOK")->click();
        QCOMPARE(app.prompts.texts(), QStringList{QStringLiteral("拆单管理保存成功!")});
        QCOMPARE(groups(app.db()), QStringLiteral("01 02 03 04 05"));
        QCOMPARE(w.groupCards(), QStringList{"A01"});
    }

    // A card settled at another workstation since the window loaded: the save is refused with its
    // message and nothing changes.
    void refusedSaveIsShown() {
        // The test settles A03 directly in the database after the add, so the window still holds a
        // group that the database no longer allows.
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        TfrmKXFBD w(*app.ctx);
        w.load(QStringLiteral("A01"));
        selectItem(child<QTreeWidget>(w, "lvCZ"), QStringLiteral("A03"));
        child<QPushButton>(w, "btnAdd")->click();
        app.db().exec(QStringLiteral("update ConsumeMaster set JZBZ=1 where KHConsumeSN='202612010003'"));
        app.db().exec(QStringLiteral("update SPXX set SP_State=0,KHConsumeSN='' where SP_No='A03'"));
        child<QPushButton>(w, "btnOK")->click();
        // The refusal names the card through merge::kChanged and leaves the database as it was.
        QCOMPARE(app.prompts.texts(), QStringList{merge::kChanged.arg(QStringLiteral("A03"))});
        QCOMPARE(app.prompts.shown[0].title, QStringLiteral("提示"));
        QCOMPARE(groups(app.db()), QStringLiteral("01 01 03 04 05"));
        // changed() stays true, so the pending move is kept and cancel would still ask before
        // closing.
        QVERIFY(w.changed());
    }

    void entriesOpenModally() {
        TestApp app;
        fixture(app.db());
        app.loginAs(QStringLiteral("admin"));
        QStringList seen;
        // The hook is given each dialog the entry functions open. It records "objectName:main
        // card" and rejects, so nothing is saved and no prompt appears.
        ModalHookGuard hook([&](QDialog &d) {
            seen << d.objectName() + QLatin1Char(':') + child<QComboBox>(d, "cmbZCZ")->currentText();
            return int(QDialog::Rejected);
        });
        ShowMergeWindow(*app.ctx, QStringLiteral("A02"), nullptr);
        ShowSplitWindow(*app.ctx, QStringLiteral("B01"), nullptr);
        // Opening on A02 shows its main card A01. B01 heads no group with other bills, so the
        // split window opens with an empty main card.
        QCOMPARE(seen, (QStringList{"TfrmKXFBD:A01", "TfrmKXFCD:"}));
        QCOMPARE(app.prompts.texts(), QStringList{});
    }
};

// QTEST_MAIN supplies main(), creating the QApplication the widgets need and running every private
// slot in order.
QTEST_MAIN(TestMergeWindows)
#include "tst_kxfbd.moc"
