/*
 * Exercises operator management from the list window through the add/modify dialog and the
 * permission window, down to the controls a new operator gets on the main board. Helpers read grid
 * columns, the stored password hash and UserPurviews rows back, and tick list entries by caption.
 * Dialogs opened from the list are answered in ModalHookGuard callbacks that fill the form and
 * press 确定. Outcomes are judged by prompt texts and icons, grid contents and database rows. Each
 * slot creates its own TestApp logged in as needed.
 */
#include "testsupport.h"

#include "app/login.h"
#include "app/navigation.h"
#include "app/passwords.h"
#include "app/tileregistry.h"
#include "app/uM_MQTXF.h"
#include "app/uTarvelxyMain.h"
#include "common/datagrid.h"
#include "system/operators.h"
#include "system/uxt_AddCZY.h"
#include "system/uxt_CZYGL.h"
#include "system/uxt_qxGL.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Collects column c's display text over dataRowCount rows, in grid order.
QStringList column(const DataGrid *g, int c) {
    QStringList out;
    for (int r = 0; r < g->gridModel()->dataRowCount(); ++r)
        out << g->gridModel()->displayText(r, c);
    return out;
}

// Returns UserPwd as stored. Tests check it through passwords::verify or compare two stored
// values, never against plain text.
QString storedPassword(Database &db, const QString &id) {
    return db.scalar(QStringLiteral("select UserPwd from Users where UserID=:id"), {{QStringLiteral(":id"), id}})
        .toString();
}

// PurviewIDs come back sorted ascending as strings, so list comparisons do not depend on insertion
// order.
QStringList purviews(Database &db, const QString &id) {
    QStringList out;
    const RowSet r = db.query(QStringLiteral("select PurviewID from UserPurviews where UserID=:id order by PurviewID"),
                              {{QStringLiteral(":id"), id}});
    for (const auto &row : r.rows)
        out << row[0].toString();
    return out;
}

// Returns the captions of checked items in list order.
QStringList ticked(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

// The caption must match exactly one entry. None or a duplicate aborts the run through qFatal, so
// a renamed caption fails loudly.
void tick(QListWidget *list, const QString &caption) {
    const auto found = list->findItems(caption, Qt::MatchExactly);
    if (found.size() != 1)
        qFatal("no entry %s", qPrintable(caption));
    found.front()->setCheckState(Qt::Checked);
}

// Fills the operator dialog (an id only when adding) and presses 确定.
void fillOperator(QDialog &d, const QString &id, const QString &name, const QString &pwd, const QString &okPwd,
                  int type, const QString &teleKeys) {
    // A null id leaves the ID box alone, as in Modify where it is fixed. A null pwd leaves both
    // password boxes as the dialog filled them.
    if (!id.isNull())
        child<QLineEdit>(d, "fedtID")->setText(id);
    auto *xm = child<QLineEdit>(d, "fedtXM");
    xm->clear();
    xm->insert(name);
    if (!pwd.isNull()) {
        child<QLineEdit>(d, "fedtMM")->setText(pwd);
        child<QLineEdit>(d, "fedtOKMM")->setText(okPwd);
    }
    // Type by combo index. In these tests index 1 later shows as 管理员 and 0 as 操作员.
    child<QComboBox>(d, "fcomboLX")->setCurrentIndex(type);
    auto *tele = child<QLineEdit>(d, "fedtUserTele");
    tele->clear();
    // keyClicks types one key at a time, so the box's input filter applies: "0571-a8" arrives as
    // "0571-8".
    QTest::keyClicks(tele, teleKeys);
    QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
}

} // namespace

class TestOperatorWindows : public QObject {
    Q_OBJECT
private slots:
    void listAddModifyDelete() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Tfrmxt_CZYGL w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("操作员管理"));
        QCOMPARE(child<QToolButton>(w, "tbtnOther")->text(), QStringLiteral("权限设置"));
        QVERIFY(!child<QToolButton>(w, "tbtnOther")->isHidden());
        DataGrid *g = w.grid();
        QStringList titles;
        for (int c = 0; c < g->gridModel()->columnCount(); ++c)
            titles << g->gridModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(titles, (QStringList{"操作员工号", "操作员姓名", "联系电话", "操作员类型", "备 注"}));
        QCOMPARE(column(g, 0), (QStringList{"admin", "qt001"}));
        QCOMPARE(column(g, 3), (QStringList{"管理员", "操作员"}));

        // One guard is kept, and set() swaps its callback before each action.
        ModalHookGuard hook;
        QStringList captions;
        // Add: the telephone takes digits and "-" only.
        hook.set([&](QDialog &d) {
            captions << d.windowTitle();
            fillOperator(d, QStringLiteral("c01"), QStringLiteral("小张"), QStringLiteral("pw1"), QStringLiteral("pw1"),
                         1, QStringLiteral("0571-a8"));
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnAdd"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("增加操作员成功!"));
        QCOMPARE(column(g, 0), (QStringList{"admin", "qt001", "c01"}));
        QCOMPARE(g->gridModel()->displayText(2, 2), QStringLiteral("0571-8"));
        QCOMPARE(g->gridModel()->displayText(2, 3), QStringLiteral("管理员"));
        // The hash is kept to show that a later Modify with untouched password boxes leaves it
        // unchanged.
        const QString hashed = storedPassword(app.db(), QStringLiteral("c01"));
        QVERIFY(passwords::verify(hashed, QStringLiteral("pw1")));

        // Modify: the id is fixed, the password boxes never hold the password; left alone, it stays.
        g->setCurrentDataRow(2);
        bool idFixed = false;
        QString shownPwd, shownOk;
        hook.set([&](QDialog &d) {
            captions << d.windowTitle();
            auto *id = child<QLineEdit>(d, "fedtID");
            idFixed = !id->isEnabled() && id->text() == QStringLiteral("c01");
            shownPwd = child<QLineEdit>(d, "fedtMM")->text();
            shownOk = child<QLineEdit>(d, "fedtOKMM")->text();
            fillOperator(d, QString(), QStringLiteral("小李"), QString(), QString(), 0, QStringLiteral("1"));
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnModify"), Qt::LeftButton);
        QVERIFY(idFixed);
        // The boxes show a marker, not the password, and both boxes show the same marker.
        QVERIFY(!shownPwd.contains(QStringLiteral("pw1")));
        QCOMPARE(shownPwd, shownOk);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改操作员信息完成!"));
        QCOMPARE(captions, (QStringList{"新增操作员", "修改操作员"}));
        QCOMPARE(g->gridModel()->displayText(2, 1), QStringLiteral("小李"));
        QCOMPARE(g->gridModel()->displayText(2, 3), QStringLiteral("操作员"));
        QCOMPARE(storedPassword(app.db(), QStringLiteral("c01")), hashed);

        // Typing into a box that holds the marker replaces it: a new password in both boxes is taken.
        hook.set([&](QDialog &d) {
            auto *mm = child<QLineEdit>(d, "fedtMM");
            auto *ok = child<QLineEdit>(d, "fedtOKMM");
            // end(false) puts the cursor after the marker without selecting, so "n2" is typed
            // after it. The stored hash then verifies against "n2" alone.
            for (QLineEdit *box : {mm, ok}) {
                box->setFocus();
                box->end(false);
                QTest::keyClicks(box, QStringLiteral("n2"));
            }
            QTest::mouseClick(child<QPushButton>(d, "btnOk"), Qt::LeftButton);
            return d.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnModify"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("修改操作员信息完成!"));
        QVERIFY(passwords::verify(storedPassword(app.db(), QStringLiteral("c01")), QStringLiteral("n2")));

        // Delete asks first, No preselected; admin cannot be deleted.
        g->setCurrentDataRow(0);
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("超级管理员不能被删除!"));
        QCOMPARE(app.prompts.shown.last().icon, Prompts::Icon::Error);
        g->setCurrentDataRow(2);
        // A queued false answers the delete question No, so the grid keeps 3 rows. The next click,
        // with nothing queued, goes ahead and deletes.
        app.prompts.answers.enqueue(false);
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(app.prompts.shown.last().title, QStringLiteral("系统提示"));
        QCOMPARE(app.prompts.shown.last().defaultButton, Prompts::Button::No);
        QCOMPARE(app.prompts.lastText(),
                 QStringLiteral("删除用户将会删除该用户所关连的所有项!\n是否删除操作员<小李>?"));
        QCOMPARE(column(g, 0).size(), 3);
        QTest::mouseClick(child<QToolButton>(w, "tbtndel"), Qt::LeftButton);
        QCOMPARE(column(g, 0), (QStringList{"admin", "qt001"}));
    }

    void dialogRefusalsAndAdmin() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        {
            Tfrmxt_AddCZY d(*app.ctx, QStringLiteral("Add"), {});
            d.show();
            QCOMPARE(child<QComboBox>(d, "fcomboLX")->currentText(), QStringLiteral("操作员"));
            QCOMPARE(child<QLineEdit>(d, "fedtMM")->echoMode(), QLineEdit::Password);
            QCOMPARE(child<QLineEdit>(d, "fedtOKMM")->echoMode(), QLineEdit::Password);
            // Saving with no id prompts for it and focuses the ID box.
            d.save();
            QCOMPARE(app.prompts.lastText(), QStringLiteral("请输入操作员工号!"));
            QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtID"));
            child<QLineEdit>(d, "fedtID")->setText(QStringLiteral("c1"));
            child<QLineEdit>(d, "fedtXM")->setText(QStringLiteral("x"));
            child<QLineEdit>(d, "fedtMM")->setText(QStringLiteral("a"));
            // The password "a" with an empty confirmation box gives the mismatch prompt and focus
            // on the password box, and the dialog is not accepted.
            d.save();
            QCOMPARE(app.prompts.lastText(), QStringLiteral("请确认操作员密码是否正确?"));
            QCOMPARE(d.focusWidget(), child<QLineEdit>(d, "fedtMM"));
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        app.prompts.clear();
        // Opening Modify for admin prompts while the dialog is built, and the editing controls are
        // disabled.
        Tfrmxt_AddCZY d(*app.ctx, QStringLiteral("Modify"), QStringLiteral("admin"));
        QCOMPARE(app.prompts.texts(), QStringList{"超级管理员不能修改!"});
        for (const char *name : {"fedtXM", "fcomboLX", "fedtUserTele", "btnOk"})
            QVERIFY2(!child<QWidget>(d, name)->isEnabled(), name);
    }

    void permissionWindowFromTheList() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // Card passwords are off, so right 2004 is not listed in the permission window.
        app.ctx->settings.cardPasswords = false;
        // 2004 is hidden while card passwords are off, 4060 shows as backup and restore.
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001, 2004, 4060});
        Tfrmxt_CZYGL w(*app.ctx);
        w.show();
        DataGrid *g = w.grid();

        // Row 0 is admin: the permission window is refused with an Error icon before any dialog
        // opens.
        g->setCurrentDataRow(0);
        QTest::mouseClick(child<QToolButton>(w, "tbtnOther"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("超级管理员拥有最高权限，不用再设置权限."));
        QCOMPARE(app.prompts.shown.last().icon, Prompts::Icon::Error);

        g->setCurrentDataRow(2);
        bool listHidden = false;
        QStringList operatorsShown, frontTicked, backTicked, afterMove;
        int backCount = 0, allTicked = -1, noneTicked = -1;
        bool allStillOn = true;
        QString title;
        ModalHookGuard hook([&](QDialog &d) {
            auto &q = dynamic_cast<Tfrmxt_qxGL &>(d);
            // Read inside the hook, while the permission window is modal, so the list was hidden
            // before that window opened.
            listHidden = !w.isVisible();
            q.show();
            title = q.windowTitle();
            operatorsShown = column(q.grid(), 0);
            frontTicked = ticked(q.frontList());
            backTicked = ticked(q.backList());
            backCount = q.backList()->count();
            // Moving in the grid ticks that operator's codes.
            q.grid()->setCurrentDataRow(0);
            afterMove = ticked(q.frontList());
            // Back on c01 before the edits, so the save applies to c01.
            q.grid()->setCurrentDataRow(1);
            // 全选 ticks the whole list; 取消全选 then unticks it and 全选.
            child<QCheckBox>(q, "chkHTAll")->click();
            allTicked = ticked(q.backList()).size();
            child<QCheckBox>(q, "chkHTNone")->click();
            allStillOn = child<QCheckBox>(q, "chkHTAll")->isChecked();
            noneTicked = ticked(q.backList()).size();
            tick(q.backList(), QStringLiteral("操作员管理"));
            tick(q.frontList(), QStringLiteral("客户预定"));
            QTest::mouseClick(child<QPushButton>(q, "btnSave"), Qt::LeftButton);
            return q.result();
        });
        QTest::mouseClick(child<QToolButton>(w, "tbtnOther"), Qt::LeftButton);
        QVERIFY(listHidden);
        QCOMPARE(title, QStringLiteral("权限管理"));
        // 全选 ticked all 40 back entries, the full back list count checked below.
        QCOMPARE(allTicked, 40);
        QVERIFY(!allStillOn);
        QCOMPARE(noneTicked, 0);
        QVERIFY(w.isVisible());
        // The permission grid lists every operator except admin.
        QCOMPARE(operatorsShown, (QStringList{"qt001", "c01"}));
        QCOMPARE(frontTicked, QStringList{"客户开单"});
        QCOMPARE(backTicked, QStringList{"数据备份恢复"});
        QCOMPARE(backCount, 40);
        QCOMPARE(afterMove.size(), 15);
        // The last two prompts are the grant confirmation naming the operator and the success
        // message.
        QCOMPARE(app.prompts.texts().mid(app.prompts.texts().size() - 2),
                 (QStringList{"确认要给操作员<c01名>授权吗?", "用户授权操作成功,新权限将在下次登录时生效!"}));
        // The hidden 2004 stays; 4060 was shown (as 2030) and unticked, so it went.
        QCOMPARE(purviews(app.db(), QStringLiteral("c01")), (QStringList{"1001", "1004", "2004", "2029"}));
    }

    // Opened the way the tile opens it: after the permission window the list is back, still modal.
    void permissionWindowReturnsToTheRunningList() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        app.addOperator(QStringLiteral("c01"), QStringLiteral("p"), {1001});
        Tfrmxt_CZYGL w(*app.ctx);
        bool hiddenMeanwhile = false, listBack = false, loopAlive = false;
        ModalHookGuard hook([&](QDialog &) {
            hiddenMeanwhile = !w.isVisible();
            return int(QDialog::Rejected);
        });
        // A zero-delay timer fires only after exec() below has started its event loop, so the
        // click happens inside the running modal list.
        QTimer::singleShot(0, &w, [&] {
            // The last row is c01, not admin, so the permission window does open.
            w.grid()->setCurrentDataRow(w.grid()->gridModel()->rowCount() - 1);
            child<QToolButton>(w, "tbtnOther")->click();
            // The nested timer runs after the permission window returns. Reaching it proves the
            // list's loop is still running, and reject() then ends exec().
            QTimer::singleShot(0, &w, [&] {
                loopAlive = true;
                listBack = w.isVisible();
                w.reject();
            });
        });
        w.exec();
        QVERIFY(hiddenMeanwhile);
        QVERIFY(loopAlive);
        QVERIFY(listBack);
    }

    void permissionWindowWithoutOperators() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // Only admin remains, so the permission grid has nobody to grant to.
        app.db().exec(QStringLiteral("delete from Users where UserID<>'admin'"));
        Tfrmxt_qxGL q(*app.ctx, QStringLiteral("admin"));
        q.show();
        QCOMPARE(q.backList()->count(), 42);
        // Every control is announced by the text it shows.
        for (const char *name : {"chkQTAll", "chkQTNone", "chkHTAll", "chkHTNone"}) {
            auto *box = child<QCheckBox>(q, name);
            QCOMPARE(box->accessibleName(), box->text());
        }
        QCOMPARE(q.frontList()->accessibleName(), QStringLiteral("前台操作权限"));
        QCOMPARE(q.backList()->item(0)->text(), QStringLiteral("增加修改会员"));
        QTest::mouseClick(child<QPushButton>(q, "btnSave"), Qt::LeftButton);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("没有要授权的操作员!"));
        // The refusal puts focus on the empty operator grid.
        QCOMPARE(q.focusWidget(), q.grid());
    }

    void tileOpensTheList() {
        TestApp app;
        TileRegistry registry;
        registerAllTiles(registry);
        ModalHookGuard hook;
        QString opened;
        hook.set([&opened](QDialog &d) {
            opened = d.objectName();
            return 0;
        });
        QVERIFY(registry.contains(QStringLiteral("imgXT_CZYGL")));
        // The registered entry is invoked with the context and a null parent. The hook returns 0
        // without running the dialog.
        registry.find(QStringLiteral("imgXT_CZYGL"))(*app.ctx, nullptr);
        QCOMPARE(opened, QStringLiteral("Tfrmxt_CZYGL"));
    }

    // An operator added with front-desk rights only logs in to the board with just those controls.
    void newFrontDeskOperatorSeesOnlyHisRights() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // Adds f01 as type 0 with no telephone.
        ModalHookGuard hook([](QDialog &d) {
            fillOperator(d, QStringLiteral("f01"), QStringLiteral("新人"), QStringLiteral("pw"), QStringLiteral("pw"),
                         0, {});
            return d.result();
        });
        QCOMPARE(ShowOperatorDialog(*app.ctx, QStringLiteral("Add"), {}), int(QDialog::Accepted));
        {
            Tfrmxt_qxGL q(*app.ctx, QStringLiteral("f01"));
            q.show();
            tick(q.frontList(), QStringLiteral("客户开单"));
            tick(q.frontList(), QStringLiteral("客户消费结帐"));
            // save() is called directly. The block scope destroys the window before the login
            // below.
            q.save();
        }
        // Only the two ticked front rights are stored.
        QCOMPARE(purviews(app.db(), QStringLiteral("f01")), (QStringList{"1001", "1003"}));
        QVERIFY(login::confirm(*app.ctx, QStringLiteral("f01"), QStringLiteral("pw")).ok);
        TfrmTarvelxyMain w(*app.ctx);
        // With front rights only, the board opens in front-desk mode, with no switch action and no
        // back office.
        QCOMPARE(w.mode(), int(navigation::FrontDesk));
        QVERIFY(!w.switchAction()->isVisible());
        QVERIFY(!w.backOffice());
        QVERIFY(child<QToolButton>(*w.frontDesk(), "btnKHKD")->isEnabled());
        QVERIFY(child<QToolButton>(*w.frontDesk(), "btnKHJZ")->isEnabled());
        for (const char *name : {"btnKHXF", "btnKHYD", "btnJJB", "tbitemHYKCX"})
            QVERIFY2(!child<QToolButton>(*w.frontDesk(), name)->isEnabled(), name);
    }
};

QTEST_MAIN(TestOperatorWindows)
#include "tst_operatorwindows.moc"
