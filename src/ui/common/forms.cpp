#include "common/forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace forms {

QString plainCaption(const QString &caption) {
    QString s = caption;
    s.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    s.remove(QLatin1Char('&'));
    return s;
}

namespace {
// Enter on a focused button presses it, as Enter on a focused edit moves on.
class EnterClicks : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *ev) override {
        if (ev->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(ev)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        static_cast<QPushButton *>(obj)->click();
        return true;
    }
};
} // namespace

QPushButton *button(const QString &caption, const QString &objectName, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    static EnterClicks *const enterClicks = new EnterClicks(qApp);
    b->installEventFilter(enterClicks);
    b->setObjectName(objectName);
    b->setAccessibleName(plainCaption(caption));
    b->setAutoDefault(false);
    return b;
}

QLabel *label(const QString &caption, QWidget *buddy, QWidget *parent) {
    auto *l = new QLabel(caption, parent);
    if (buddy) {
        l->setBuddy(buddy);
        if (buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(caption.trimmed());
    }
    return l;
}

QLineEdit *lineEdit(const QString &objectName, QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(objectName);
    return e;
}

QComboBox *comboBox(const QString &objectName, QWidget *parent) {
    auto *c = new QComboBox(parent);
    c->setObjectName(objectName);
    return c;
}

QCheckBox *checkBox(const QString &caption, const QString &objectName, QWidget *parent) {
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(objectName);
    c->setAccessibleName(plainCaption(caption));
    return c;
}

QLabel *requiredMark(QWidget *parent) {
    auto *l = new QLabel(QStringLiteral("*"), parent);
    l->setObjectName(QStringLiteral("requiredMark"));
    return l;
}

QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons) {
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *b : buttons)
        row->addWidget(b);
    return row;
}

void addRow(QGridLayout *grid, int row, int column, const QString &caption, QWidget *control) {
    grid->addWidget(label(caption, control), row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(control, row, column * 2 + 1);
}

namespace {
class EnterFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *ev) override {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(ev);
        if (ke->key() != Qt::Key_Return && ke->key() != Qt::Key_Enter)
            return false;
        auto *w = qobject_cast<QWidget *>(obj);
        if (!w || qobject_cast<QPushButton *>(w))
            return false;
        // Skip widgets that do not take the focus.
        QWidget *next = w->nextInFocusChain();
        while (next && next != w && (!next->isEnabled() || !next->isVisible() || next->focusPolicy() == Qt::NoFocus))
            next = next->nextInFocusChain();
        if (next)
            next->setFocus(Qt::TabFocusReason);
        return true;
    }
};
} // namespace

void enterMovesFocus(QWidget *owner) {
    auto *filter = new EnterFilter(owner);
    const auto children = owner->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w))
            w->installEventFilter(filter);
}

} // namespace forms
