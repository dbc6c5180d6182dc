/*
 * Checks the parameter window's pages: each OK press validates and saves only the page showing.
 * The saved value goes both to the TXSZ table and to the context's settings. tx reads a stored
 * value back, returning a marker when no row exists. Separate tests cover print copies and low
 * balance, the backup switch and its folder, card passwords behind an admin check dialog answered
 * through a modal hook, and opening the window from its tile.
 */
#include "testsupport.h"

#include "app/tileregistry.h"
#include "app/uxt_checkuser.h"
#include "schema/schema.h"
#include "system/uxt_paramsz.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {
QString tx(Database &db, const QString &name) {
    const RowSet r =
        db.query(QStringLiteral("select TX_Value from TXSZ where TX_Name=:n"), {{QStringLiteral(":n"), name}});
    return r.isEmpty() ? QStringLiteral("<none>") : r.rows.front().front().toString();
}

void clickOk(QWidget &w) {
    QTest::mouseClick(child<QPushButton>(w, "btnOk"), Qt::LeftButton);
}
} // namespace

class TestSysParamWindow : public QObject {
    Q_OBJECT
private slots:
    void pagesSaveWhatShows() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Tfrmxt_paramsz w(*app.ctx);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("参数设置"));
        QTabWidget *pages = w.pages();
        QStringList captions;
        for (int i = 0; i < pages->count(); ++i)
            captions << pages->tabText(i);
        QCOMPARE(captions, (QStringList{QStringLiteral("打印页数设置"), QStringLiteral("卡余额不足提醒"),
                                        QStringLiteral("备份路径设置"), QStringLiteral("启用库存"),
                                        QStringLiteral("启用卡密码")}));
        auto *consume = child<QSpinBox>(w, "fedtxfys");
        auto *recharge = child<QSpinBox>(w, "fedtczys");
        auto *balance = child<QDoubleSpinBox>(w, "fedtje");
        // These are the defaults before anything is saved: one consume copy, 5.0 balance, card
        // passwords on.
        QCOMPARE(consume->value(), 1);
        QCOMPARE(balance->value(), 5.0);
        QVERIFY(child<QCheckBox>(w, "chkKMMGNX")->isChecked());

        // An emptied copy box is refused and nothing is stored.
        consume->findChild<QLineEdit *>()->clear();
        recharge->setValue(2);
        clickOk(w);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("打印页数输入不正确。"));
        QCOMPARE(app.prompts.shown.last().icon, Prompts::Icon::Error);
        // The refusal covers the whole page, so the recharge value of 2 is not stored either.
        QCOMPARE(tx(app.db(), QStringLiteral("充值打印页数")), QStringLiteral("<none>"));
        consume->setValue(3);
        clickOk(w);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("打印页数设置完成!"));
        QCOMPARE(app.ctx->settings.consumeCopies, 3);
        QCOMPARE(app.ctx->settings.rechargeCopies, 2);
        // Only the page showing is saved.
        QCOMPARE(tx(app.db(), QStringLiteral("卡余额不足提醒")), QStringLiteral("<none>"));

        // Saving the copies page left the low-balance value unstored until this page is current.
        pages->setCurrentIndex(Tfrmxt_paramsz::LowBalancePage);
        balance->setValue(-3);
        // The spin box clamps negative input at zero.
        QCOMPARE(balance->value(), 0.0);
        balance->findChild<QLineEdit *>()->clear();
        clickOk(w);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("余额输入不正确。"));
        QCOMPARE(tx(app.db(), QStringLiteral("卡余额不足提醒")), QStringLiteral("<none>"));
        balance->setValue(7.5);
        clickOk(w);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("余额不足提醒设置完成!"));
        // The balance is stored with two decimals, and the settings hold 750 fen.
        QCOMPARE(tx(app.db(), QStringLiteral("卡余额不足提醒")), QStringLiteral("7.50"));
        QCOMPARE(app.ctx->settings.lowBalance, Money::fromFen(750));
    }

    void backupPathFollowsTheSwitch() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        // A stored path with auto backup not switched on still shows the box unticked.
        app.setTx(QStringLiteral("数据备份路径"), QStringLiteral("/srv/old"));
        Tfrmxt_paramsz w(*app.ctx);
        w.show();
        w.pages()->setCurrentIndex(Tfrmxt_paramsz::BackupPage);
        auto *on = child<QCheckBox>(w, "chkZDBF");
        auto *path = child<QLineEdit>(w, "edtLJ");
        auto *sel = child<QPushButton>(w, "btnSelPath");
        QVERIFY(!on->isChecked());
        // While unticked, the path is blank and read-only and the folder button is disabled.
        QVERIFY(path->text().isEmpty() && path->isReadOnly() && !sel->isEnabled());
        on->click();
        // Ticking fills the path from the stored value.
        QCOMPARE(path->text(), QStringLiteral("/srv/old"));
        QVERIFY(!path->isReadOnly() && sel->isEnabled());
        // The queued answer stands in for the folder picker's choice.
        app.prompts.files.enqueue(QStringLiteral("/srv/new"));
        QTest::mouseClick(sel, Qt::LeftButton);
        QCOMPARE(path->text(), QStringLiteral("/srv/new"));
        clickOk(w);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("路径备份设置完成!"));
        QCOMPARE(tx(app.db(), QStringLiteral("启用自动备份")), QStringLiteral("是"));
        QCOMPARE(tx(app.db(), QStringLiteral("数据备份路径")), QStringLiteral("/srv/new"));
        QVERIFY(app.ctx->settings.autoBackup);
        QCOMPARE(app.ctx->settings.backupFolder, QStringLiteral("/srv/new"));

        on->click();
        QVERIFY(path->text().isEmpty() && path->isReadOnly() && !sel->isEnabled());
        clickOk(w);
        // Unticking stores an empty path, a row with an empty value rather than no row.
        QCOMPARE(tx(app.db(), QStringLiteral("数据备份路径")), QString());
        // With no folder stored, the settings fall back to the backup folder under the application
        // folder.
        QCOMPARE(app.ctx->settings.backupFolder, QDir(app.ctx->appDir).filePath(QStringLiteral("backup")));
        // Ticked again, the box offers the folder last saved: none, so the default.
        on->click();
        QCOMPARE(path->text(), QDir(app.ctx->appDir).filePath(QStringLiteral("backup")));
    }

    void cardPasswordsNeedAdmin() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        Tfrmxt_paramsz w(*app.ctx);
        w.show();
        w.pages()->setCurrentIndex(Tfrmxt_paramsz::CardPasswordPage);
        // This click unticks card passwords, which is on by default; turning it off is what asks
        // for the admin check.
        child<QCheckBox>(w, "chkKMMGNX")->click();
        QString password;
        int asked = 0;
        ModalHookGuard hook([&](QDialog &d) {
            ++asked;
            // The reference dynamic_cast throws std::bad_cast if any other dialog is shown,
            // failing the test.
            auto &check = dynamic_cast<Tfrmxt_checkuser &>(d);
            if (password.isEmpty())
                return int(QDialog::Rejected);
            check.passwordEdit()->setText(password);
            check.ok();
            return check.result();
        });
        clickOk(w); // prompt closed: nothing happens
        QCOMPARE(asked, 1);
        QVERIFY(app.prompts.shown.isEmpty());
        QCOMPARE(tx(app.db(), QStringLiteral("启用卡密码功能项")), QStringLiteral("<none>"));
        // The refused check leaves the setting unchanged in both the table and the context.
        QVERIFY(app.ctx->settings.cardPasswords);
        password = schema::initialAdminPassword();
        clickOk(w);
        QCOMPARE(asked, 2);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("设置完成，卡密码功能已取消!"));
        QCOMPARE(tx(app.db(), QStringLiteral("启用卡密码功能项")), QStringLiteral("否"));
        QVERIFY(!app.ctx->settings.cardPasswords);

        // Stock keeping needs no prompt.
        w.pages()->setCurrentIndex(Tfrmxt_paramsz::StockPage);
        child<QCheckBox>(w, "chkQYKC")->click();
        clickOk(w);
        // The count is still 2, so the stock page saved without the check dialog.
        QCOMPARE(asked, 2);
        QCOMPARE(app.prompts.lastText(), QStringLiteral("设置完成，库存已启用!"));
        QVERIFY(app.ctx->settings.stockKeeping);
    }

    void tileOpensTheWindow() {
        TestApp app;
        TileRegistry registry;
        registerAllTiles(registry);
        QString opened;
        // The hook records which dialog opened and rejects it at once, so no modal loop runs.
        ModalHookGuard hook([&](QDialog &d) {
            opened = d.objectName();
            return int(QDialog::Rejected);
        });
        const TileRegistry::Opener open = registry.find(QStringLiteral("imgXT_XTCSSZ"));
        QVERIFY(open);
        open(*app.ctx, nullptr);
        QCOMPARE(opened, QStringLiteral("Tfrmxt_paramsz"));
    }
};

QTEST_MAIN(TestSysParamWindow)
#include "tst_sysparamwindow.moc"
