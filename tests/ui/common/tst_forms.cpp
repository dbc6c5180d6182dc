#include "common/forms.h"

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
        auto *ok = forms::button(QStringLiteral("确定(&S)"), QStringLiteral("btnOk"), &w);
        auto *v = new QVBoxLayout(&w);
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
        QCOMPARE(clicked.count(), 0);
        QTest::keyClick(ok, Qt::Key_Return);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(ok->accessibleName(), QStringLiteral("确定"));
        QCOMPARE(a->accessibleName(), QStringLiteral("金额:"));
    }
};

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
