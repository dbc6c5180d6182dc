/*
 * Tests the forms helpers: factories for line edits, check boxes, buttons and labels, and
 * enterMovesFocus, which installs one Enter policy on a form. Enter moves the focus either along
 * the focus chain or along a given EnterOrder, and on a button it clicks. The tests press Enter on
 * whichever widget has the focus and record where the focus goes next.
 */
#include "common/forms.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestForms : public QObject {
    Q_OBJECT
private slots:
    void enterWalksTheFormAndPressesTheButton() {
        QWidget w;
        auto *a = forms::lineEdit(QStringLiteral("a"), &w);
        auto *b = forms::lineEdit(QStringLiteral("b"), &w);
        // The mnemonic ampersand is dropped from the accessible name, as checked at the end.
        auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), &w);
        auto *v = new QVBoxLayout(&w);
        // Giving the label a as its buddy makes the label text a's accessible name.
        v->addWidget(forms::label(QStringLiteral("金额:"), a, &w));
        v->addWidget(a);
        v->addWidget(b);
        v->addWidget(ok);
        forms::enterMovesFocus(&w);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy clicked(ok, &QPushButton::clicked);
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Return);
        QVERIFY(b->hasFocus());
        QTest::keyClick(b, Qt::Key_Return);
        QVERIFY(ok->hasFocus());
        // An Enter that moves the focus onto the button does not click it; only an Enter pressed
        // while the button has the focus does.
        QCOMPARE(clicked.count(), 0);
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(ok->accessibleName(), QStringLiteral("确定"));
        QCOMPARE(a->accessibleName(), QStringLiteral("金额:"));
    }

    // One Enter policy for every form: along the focus chain, or along a given order that skips
    // disabled controls and ends on a button or an action.
    void enterFollowsTheOrder_data() {
        // When true, the order lists a, b and c and ends on ok.
        QTest::addColumn<bool>("ordered"); // false: the focus chain
        QTest::addColumn<bool>("disableMiddle");
        QTest::addColumn<bool>("actionAtEnd");
        QTest::addColumn<QStringList>("path"); // focus after each Enter, starting in "a"
        // The spin box passes Enter on like a line edit.
        QTest::newRow("focus chain through a spin box") << false << false << false << QStringList{"b", "c", "ok"};
        QTest::newRow("order skips a disabled edit") << true << true << false << QStringList{"c", "ok"};
        // With an action at the end, Enter on c runs the action and the focus stays on c, so ok is
        // never reached.
        QTest::newRow("order ends in an action") << true << false << true << QStringList{"b", "c", "c"};
    }
    void enterFollowsTheOrder() {
        QFETCH(bool, ordered);
        QFETCH(bool, disableMiddle);
        QFETCH(bool, actionAtEnd);
        QFETCH(QStringList, path);
        QWidget w;
        auto *a = forms::lineEdit(QStringLiteral("a"), &w);
        auto *b = new QDoubleSpinBox(&w);
        b->setObjectName(QStringLiteral("b"));
        auto *c = forms::checkBox(QStringLiteral("启用"), QStringLiteral("c"), &w);
        auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("ok"), &w);
        auto *v = new QVBoxLayout(&w);
        for (QWidget *x : {static_cast<QWidget *>(a), static_cast<QWidget *>(b), static_cast<QWidget *>(c),
                           static_cast<QWidget *>(ok)})
            v->addWidget(x);
        int actions = 0;
        forms::EnterOrder order;
        if (ordered)
            order = {{a, b, c}, ok, actionAtEnd ? std::function<void()>([&actions] { ++actions; }) : nullptr};
        forms::enterMovesFocus(&w, order);
        // b is disabled after the order is installed and is still skipped, so disabled widgets are
        // checked when Enter is pressed.
        b->setEnabled(!disableMiddle);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        a->setFocus();
        QStringList got;
        for (int i = 0; i < path.size(); ++i) {
            QTest::keyClick(w.focusWidget(), Qt::Key_Return);
            got << w.focusWidget()->objectName();
        }
        QCOMPARE(got, path);
        QCOMPARE(actions, actionAtEnd ? 1 : 0);
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
