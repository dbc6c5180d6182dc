/*
 * Builds the program's buttons, labels, edits and grid rows with their object and accessible
 * names, and handles Enter through one event filter class. A button from button() gets a single
 * shared filter that clicks it on Enter. enterMovesFocus() installs a filter per owner, either on
 * its editable descendants or on a given list of controls, and that filter moves the focus along
 * the focus chain or along the list. Returning true from the filter consumes the key, so neither
 * the widget nor its window sees that Enter.
 */
#include "common/forms.h"

#include <QAbstractSpinBox>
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

// Drops every "(&X)" group, then any "&" left, so "Save(&S)" becomes "Save" and "&Open" becomes
// "Open".
QString plainCaption(const QString &caption) {
    QString s = caption;
    s.remove(QRegularExpression(QStringLiteral("\\(&.\\)")));
    s.remove(QLatin1Char('&'));
    return s;
}

namespace {
bool isEnter(QEvent *ev) {
    if (ev->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(ev)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Only enabled, visible widgets that accept Tab focus and have no focus proxy count as landing
// points for the chain walk.
bool takesFocus(const QWidget *w) {
    return w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// Enter on a button presses it; Enter in an edit moves the focus as its order says.
class EnterPolicy : public QObject {
public:
    EnterPolicy(QObject *parent, EnterOrder order) : QObject(parent), m_order(std::move(order)) {}

    bool eventFilter(QObject *obj, QEvent *ev) override {
        if (!isEnter(ev))
            return false;
        if (auto *b = qobject_cast<QPushButton *>(obj)) {
            b->click();
            return true;
        }
        auto *w = qobject_cast<QWidget *>(obj);
        if (!w)
            return false;
        // What was typed in a spin box counts before the focus leaves it.
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            spin->interpretText();
        if (m_order.controls.isEmpty())
            moveAlongChain(w);
        else
            moveAlongOrder(w);
        return true;
    }

private:
    // Walks the chain from w and stops when it comes back round to w, which then keeps the focus;
    // a null link ends the walk and nothing is focused.
    static void moveAlongChain(QWidget *w) {
        QWidget *next = w->nextInFocusChain();
        while (next && next != w && !takesFocus(next))
            next = next->nextInFocusChain();
        if (next)
            next->setFocus(Qt::TabFocusReason);
    }

    void moveAlongOrder(QWidget *w) {
        // indexOf gives -1 for a widget that is not in the list, so the scan would then start from
        // the first control.
        const qsizetype at = m_order.controls.indexOf(w);
        for (qsizetype i = at + 1; i < m_order.controls.size(); ++i) {
            QWidget *next = m_order.controls[i];
            if (next->isEnabled() && next->isVisible()) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
        }
        // atEnd wins over after when both are set; with neither, Enter on the last control leaves
        // the focus where it is.
        if (m_order.atEnd)
            m_order.atEnd();
        else if (m_order.after)
            m_order.after->setFocus(Qt::TabFocusReason);
    }

    EnterOrder m_order;
};

// One filter, parented to the application and made on first use, serves every button from
// button(); its empty order is never read, because a push button is handled before any move.
EnterPolicy *buttonPolicy() {
    static EnterPolicy *const policy = new EnterPolicy(qApp, {});
    return policy;
}

// Edits inside a spin box or a combo box get their keys through their owner.
bool isEditable(QWidget *w) {
    QWidget *parent = w->parentWidget();
    if (parent && (qobject_cast<QAbstractSpinBox *>(parent) || qobject_cast<QComboBox *>(parent)))
        return false;
    // Push buttons are left out because button() already gives them the shared clicking filter;
    // other abstract buttons, such as check and radio buttons, take part.
    if (qobject_cast<QPushButton *>(w))
        return false;
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractButton *>(w) ||
           qobject_cast<QAbstractSpinBox *>(w);
}
} // namespace

QPushButton *button(const QString &caption, const QString &objectName, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->installEventFilter(buttonPolicy());
    b->setObjectName(objectName);
    b->setAccessibleName(plainCaption(caption));
    // Without autoDefault, a focused button does not become the dialog's default, so Enter reaches
    // the filter's click and not the dialog.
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
    // Each logical column takes two grid columns: column 1 puts its label in grid column 2 and the
    // control in grid column 3.
    grid->addWidget(label(caption, control), row, column * 2, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(control, row, column * 2 + 1);
}

QObject *enterMovesFocus(QWidget *owner, EnterOrder order) {
    // The chain flag and the target list are both taken before order is moved into the filter.
    const bool chain = order.controls.isEmpty();
    QList<QWidget *> targets = order.controls;
    auto *policy = new EnterPolicy(owner, std::move(order));
    if (chain)
        for (QWidget *w : owner->findChildren<QWidget *>())
            if (isEditable(w))
                targets << w;
    for (QWidget *w : targets)
        w->installEventFilter(policy);
    return policy;
}

} // namespace forms
