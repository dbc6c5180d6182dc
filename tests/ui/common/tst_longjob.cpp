#include "testsupport.h"

#include "app/navigation.h"
#include "app/tileregistry.h"
#include "app/uM_MHTSZ.h"
#include "common/longjob.h"
#include "common/qtprompts.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// A click's or a double-click's events as the window system queues them.
void postClicks(QWidget *target, bool doubleClick) {
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    const auto post = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QCoreApplication::postEvent(target, new QMouseEvent(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier));
    };
    post(QEvent::MouseButtonPress, Qt::LeftButton);
    post(QEvent::MouseButtonRelease, Qt::NoButton);
    if (doubleClick) {
        post(QEvent::MouseButtonDblClick, Qt::LeftButton);
        post(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}
} // namespace

class TestLongJob : public QObject {
    Q_OBJECT
private slots:
    // While a progress pumps events, a click or key meant for another window is dropped: it is
    // neither handled then nor queued until the job ends.
    void progressTakesTheInputAlone() {
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("确定"), &window);
        (new QVBoxLayout(&window))->addWidget(button);
        int clicks = 0;
        connect(button, &QPushButton::clicked, &window, [&clicks] { ++clicks; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QtPrompts prompts;
        QVERIFY(!longjob::running());
        {
            auto progress = prompts.progress(QStringLiteral("正在汇总每日营业数据，请稍候..."), 10);
            QVERIFY(longjob::running());
            postClicks(button, true);
            QTest::keyClick(button, Qt::Key_Space); // delivered at once: dropped as well
            QVERIFY(progress->step(1));
            QVERIFY(progress->step(2));
            QCOMPARE(clicks, 0);
        }
        QVERIFY(!longjob::running());
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 0);
        // Once the job has ended, the button works again.
        postClicks(button, false);
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 1);
    }

    // A double-click on a tile opens its window once, even when the window pumps events while it
    // loads (its second half arrives then).
    void tileDoubleClickOpensOnce() {
        TestApp app;
        app.loginAs(QStringLiteral("admin"));
        QString name;
        for (const navigation::Tile &t : navigation::backOfficeTiles())
            if (name.isEmpty() && navigation::tileEnabled(*app.ctx, t))
                name = t.objectName;
        QVERIFY(!name.isEmpty());
        TileRegistry registry;
        int opened = 0;
        TfrmM_MHTSZ *page = nullptr;
        registry.add(name, [&](AppContext &, QWidget *) {
            if (++opened == 1)
                postClicks(page->findChild<QToolButton *>(name), true);
            QCoreApplication::processEvents(); // the window loads and paints
        });
        TfrmM_MHTSZ tiles(*app.ctx, registry);
        page = &tiles;
        tiles.ApplyPermissions();
        tiles.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tiles));
        auto *tile = tiles.findChild<QToolButton *>(name);
        QVERIFY(tile && tile->isEnabled());
        postClicks(tile, true);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(opened, 1);
    }
};

QTEST_MAIN(TestLongJob)
#include "tst_longjob.moc"
