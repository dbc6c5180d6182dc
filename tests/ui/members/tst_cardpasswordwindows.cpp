/*
 * Tests the password-change dialog and the password reset window by driving their widgets against
 * a test database. Tfrmxt_XGMM serves two modes chosen by its second argument: VIPMM changes a
 * member card's password and YHMM the logged-in operator's. The slots seed cards through addCards
 * and queue prompt answers before the click that asks. Stored passwords are checked with
 * cardpasswords::verifyCardPassword or passwords::verify rather than by reading hashes. Forced
 * write failures, set with refuseWrites, show that a failed save leaves the checked password
 * unchanged and the dialog unaccepted.
 */
#include "testsupport.h"

#include "app/database.h"
#include "app/passwords.h"
#include "app/tileregistry.h"
#include "common/modal.h"
#include "members/cardpasswords.h"
#include "members/uxt_XGMM.h"
#include "members/uxt_mmcsh.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {
// 6001 is stored with cardpasswords::initialMarker() and 6002 with the hash of 2468. 6002 is in
// state 2, yet its password can still be changed and reset below.
void addCards(Database &db) {
    db.exec(QStringLiteral("insert into CardInfo(CardID,CardType,CardPwd,CardState) values"
                           "('6001',1,:initial,1),('6002',1,:own,2)"),
            {{QStringLiteral(":initial"), cardpasswords::initialMarker()},
             {QStringLiteral(":own"), passwords::hash(QStringLiteral("2468"))}});
}

// Clears before typing so each call sets the whole box. Enter handling is left to the caller.
void type(QWidget &w, const char *name, const QString &keys) {
    auto *e = child<QLineEdit>(w, name);
    e->clear();
    QTest::keyClicks(e, keys);
}
} // namespace

class TestCardPasswordWindows : public QObject {
    Q_OBJECT
private slots:
    void cardPasswordChange() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        addCards(app.db());
        // VIPMM selects the card-password mode, which the window title confirms.
        Tfrmxt_XGMM d(*app.ctx, QStringLiteral("VIPMM"));
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("修改卡密码"));
        auto *no = child<QLineEdit>(d, "fedtNo");
        QCOMPARE(d.focusWidget(), no);
        for (const char *box : {"fedtOldMM", "fedtNewMM", "fedtOkMM"}) {
            QCOMPARE(child<QLineEdit>(d, box)->echoMode(), QLineEdit::Password);
            QVERIFY(child<QLineEdit>(d, box)->text().isEmpty());
        }
        // Digits only in the number box.
        QTest::keyClicks(no, QStringLiteral("60a02"));
        QCOMPARE(no->text(), QStringLiteral("6002"));
        // 41307 is wrong for 6002, whose password is 2468, so the first save is refused.
        type(d, "fedtOldMM", QStringLiteral("41307"));
        type(d, "fedtNewMM", QStringLiteral("1357"));
        type(d, "fedtOkMM", QStringLiteral("1357"));
        QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("该会员卡的原密码不正确,请重新输入!"));
        QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtOldMM"));
        QCOMPARE(d.result(), int(QDialog::Rejected));
        type(d, "fedtOldMM", QStringLiteral("2468"));
        type(d, "fedtOkMM", QStringLiteral("1358"));
        // save() runs the same checks as btnOk without a click. The mismatched confirmation is
        // caught before any write, as the unchanged password and the empty OpLog show.
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请确认两次所输入的会员卡密码是否一致?"));
        QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtOkMM"));
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("2468")));
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from OpLog")).toInt(), 0);
        // Enter moves on from box to box and then presses 确定(&S).
        type(d, "fedtOkMM", QStringLiteral("1357"));
        QTest::keyClick(child<QLineEdit>(d, "fedtOkMM"), Qt::Key_Return);
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("密码修改成功!"));
        QCOMPARE(app.prompts.shown.last().title, QStringLiteral("提示"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("1357")));
        // A successful change writes a log row under PurviewID 2004 that names the card.
        QCOMPARE(app.db().scalar(QStringLiteral("select Description from OpLog where PurviewID=2004")).toString(),
                 QStringLiteral("修改卡密码成功.卡号[6002]"));
    }

    void cardNumberRefusals() {
        TestApp app;
        addCards(app.db());
        Tfrmxt_XGMM d(*app.ctx, QStringLiteral("VIPMM"));
        d.show();
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入会员卡号!"));
        type(d, "fedtNo", QStringLiteral("7001"));
        // Card 7001 does not exist. The refusal is about the card number, not the password, and
        // focus returns to the number box.
        type(d, "fedtOldMM", QStringLiteral("41307"));
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("卡号不存在，请重新输入!"));
        QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtNo"));
    }

    void operatorPasswordChange() {
        TestApp app;
        // Operator h01 is created with the password old. YHMM mode changes the password of whoever
        // is logged in.
        app.addOperator(QStringLiteral("h01"), QStringLiteral("old"), {2042});
        app.loginAs(QStringLiteral("h01"));
        Tfrmxt_XGMM d(*app.ctx, QStringLiteral("YHMM"));
        d.show();
        QCOMPARE(d.windowTitle(), QStringLiteral("修改用户密码"));
        auto *no = child<QLineEdit>(d, "fedtNo");
        // The number box is filled with the operator's id and disabled, so focus starts in the
        // old-password box.
        QCOMPARE(no->text(), QStringLiteral("h01"));
        QVERIFY(!no->isEnabled());
        QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtOldMM"));
        type(d, "fedtOldMM", QStringLiteral("bad"));
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("你输入的原密码不正确,请重新输入!"));
        type(d, "fedtOldMM", QStringLiteral("old"));
        type(d, "fedtNewMM", QStringLiteral("new"));
        type(d, "fedtOkMM", QStringLiteral("new"));
        d.save();
        QCOMPARE(app.prompts.lastText(), QStringLiteral("用户密码修改成功!"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // UserPwd is stored as a hash and checked with passwords::verify against the new text.
        QVERIFY(passwords::verify(
            app.db().scalar(QStringLiteral("select UserPwd from Users where UserID='h01'")).toString(),
            QStringLiteral("new")));
    }

    void resetOneCardThenAll() {
        TestApp app;
        addCards(app.db());
        Tfrmxt_mmcsh w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("密码初始化"));
        QCOMPARE(child<QTabWidget>(w, "PageControl1")->tabText(0), QStringLiteral("卡密码初始化"));
        auto *card = child<QLineEdit>(w, "edtKH");
        auto *initial = child<QLineEdit>(w, "edtKMM");
        auto *ok = child<QPushButton>(w, "btnOk");
        // With no initial-password parameter set, the box shows 41307 and is disabled. The next
        // test sets the parameter and sees its value instead.
        QCOMPARE(initial->text(), QStringLiteral("41307"));
        QVERIFY(!initial->isEnabled());
        QVERIFY(child<QRadioButton>(w, "rbOneCard")->isChecked());
        QCOMPARE(w.focusWidget(), card);

        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入卡号!"));
        // An empty box and then an unknown number are both refused, and the unknown number is
        // cleared for retyping.
        QTest::keyClicks(card, QStringLiteral("6009"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("没有该卡号!"));
        QVERIFY(card->text().isEmpty());

        // Enter in the card box goes to 确定(&S); No keeps the password.
        QTest::keyClicks(card, QStringLiteral("6002"));
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(w.focusWidget(), ok);
        // The queued No keeps both the typed number and the old password 2468.
        app.prompts.answers.enqueue(false);
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(app.prompts.lastText(),
                 QStringLiteral("执行此操作将会导致卡原密码丢失。确认要初始化卡<6002>的密码吗?"));
        QCOMPARE(card->text(), QStringLiteral("6002"));
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("2468")));
        // With no queued answer, clicking again resets 6002 to the initial password and clears the
        // box for the next card.
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("操作完成! 会员卡新密码为41307"));
        QVERIFY(card->text().isEmpty());
        QCOMPARE(w.focusWidget(), card);
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("41307")));

        // All cards: the card box is disabled; the window closes with OK.
        app.db().exec(QStringLiteral("update CardInfo set CardPwd=:p where CardID='6001'"),
                      {{QStringLiteral(":p"), passwords::hash(QStringLiteral("x"))}});
        // 6001 was first given a hash of x, so the all-cards reset can be seen replacing a real
        // password.
        QTest::mouseClick(child<QRadioButton>(w, "rbAllCards"), Qt::LeftButton);
        QVERIFY(!card->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        // The all-cards path shows two prompts, the warning and then the completion, so the
        // warning is read one before last.
        QCOMPARE(app.prompts.shown.at(app.prompts.shown.size() - 2).text,
                 QStringLiteral("执行此操作将会导致所有卡原密码丢失!确认要初始化卡密码吗?"));
        QCOMPARE(app.prompts.lastText(), QStringLiteral("卡密码初始化完成! 会员卡新密码为41307"));
        // The one-card path keeps the window open for the next number, while the all-cards reset
        // accepts the dialog.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6001"), QStringLiteral("41307")));
        // Neither reset writes an OpLog row.
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from OpLog")).toInt(), 0);
    }

    void resetShowsTheInitialPasswordInForce() {
        TestApp app;
        addCards(app.db());
        // The initial password is read from the SysParameters row named by
        // cardpasswords::initialPasswordParameter, so 8888 shows in place of 41307.
        app.db().exec(QStringLiteral("insert into SysParameters(PName,PValue) values(:n,'8888')"),
                      {{QStringLiteral(":n"), cardpasswords::initialPasswordParameter()}});
        Tfrmxt_mmcsh w(*app.ctx);
        w.show();
        QCOMPARE(child<QLineEdit>(w, "edtKMM")->text(), QStringLiteral("8888"));
        child<QRadioButton>(w, "rbAllCards")->setChecked(true);
        // A failing update is reported and changes nothing.
        app.refuseWrites(QStringLiteral("CardInfo"), QStringLiteral("update"), QStringLiteral("disk full"));
        // confirmClicked() runs the OK handler directly, here on the all-cards path.
        w.confirmClicked();
        QVERIFY(app.prompts.lastText().startsWith(QStringLiteral("密码初始化失败")));
        QCOMPARE(app.prompts.shown.last().icon, Prompts::Icon::Error);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        // 6002 still verifies with 2468, so the failed update changed nothing for it.
        QVERIFY(cardpasswords::verifyCardPassword(app.db(), QStringLiteral("6002"), QStringLiteral("2468")));
    }

    void tilesOpenTheWindows() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        TileRegistry registry;
        registerAllTiles(registry);
        ModalHookGuard hook;
        QStringList opened;
        // The same Tfrmxt_XGMM class opens under two tiles. Recording the title alongside the
        // object name tells its two modes apart.
        hook.set([&opened](QDialog &d) {
            opened << d.objectName() + QLatin1Char(':') + d.windowTitle();
            return 0;
        });
        for (const char *tile : {"imgHY_XGKMM", "imgXT_XGHYMM", "imgXT_MMCSH"}) {
            const auto open = registry.find(QString::fromLatin1(tile));
            QVERIFY2(open, tile);
            open(*app.ctx, nullptr);
        }
        QCOMPARE(opened,
                 (QStringList{"Tfrmxt_XGMM:修改卡密码", "Tfrmxt_XGMM:修改用户密码", "Tfrmxt_mmcsh:密码初始化"}));
    }
};

QTEST_MAIN(TestCardPasswordWindows)
#include "tst_cardpasswordwindows.moc"
