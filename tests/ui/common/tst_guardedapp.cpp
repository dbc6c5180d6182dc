/*
 * Checks that GuardedApplication catches exceptions thrown while events are delivered and reports
 * each one through its prompts. main creates the application before anything else, then installs
 * one RecordingPrompts both in the application and in g_prompts so the tests can read it. init
 * clears it before every test.
 */
#include "testsupport.h"

#include "common/guardedapp.h"

#include <QEvent>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace {
RecordingPrompts *g_prompts = nullptr;

// A widget whose handler of one event type throws.
class Throwing : public QWidget {
public:
    static QEvent::Type type() {
        static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType());
        return t;
    }
    int handled = 0;

protected:
    bool event(QEvent *e) override {
        if (e->type() == type()) {
            ++handled;
            throw std::runtime_error("handler failed");
        }
        return QWidget::event(e);
    }
};
} // namespace

class TestGuardedApp : public QObject {
    Q_OBJECT
private slots:
    void init() { g_prompts->clear(); }

    void sentAndPostedEventsThatThrowAreSwallowed() {
        Throwing w;
        QEvent sent(Throwing::type());
        // The throwing handler makes sendEvent return false; the posted event throws during
        // processEvents, and each failure gets its own generic prompt.
        QVERIFY(!QCoreApplication::sendEvent(&w, &sent));
        QCoreApplication::postEvent(&w, new QEvent(Throwing::type()));
        QCoreApplication::processEvents();
        QCOMPARE(w.handled, 2);
        const QString text = QStringLiteral("操作失败：数据库操作出错，操作未完成。\n详细信息已记入错误日志。");
        QCOMPARE(g_prompts->texts(), (QStringList{text, text}));
        QCOMPARE(g_prompts->shown[0].icon, Prompts::Icon::Error);
    }

    void aThrowingClickLeavesTheButtonWorking() {
        QPushButton b(QStringLiteral("保存"));
        int clicks = 0;
        QObject::connect(&b, &QPushButton::clicked, &b, [&clicks] {
            if (++clicks == 1)
                throw std::runtime_error("first click fails");
        });
        b.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b));
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(g_prompts->shown.size(), 1);
        QTest::mouseClick(&b, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(g_prompts->shown.size(), 1);
    }
};

int main(int argc, char *argv[]) {
    GuardedApplication app(argc, argv);
    RecordingPrompts prompts;
    g_prompts = &prompts;
    app.setPrompts(&prompts);
    TestGuardedApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guardedapp.moc"
