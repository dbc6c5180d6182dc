#pragma once

#include <QString>

#include <QList>

#include <functional>
#include <initializer_list>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

// Small builders so that every window reads as its own content.
namespace forms {

// A push button with its caption (which may carry an "&" accelerator) and objectName; the
// accessible name is the caption without the accelerator.
QPushButton *button(const QString &caption, const QString &objectName, QWidget *parent = nullptr);

// A label whose buddy is the control, so the control is announced by the label's text.
QLabel *label(const QString &caption, QWidget *buddy, QWidget *parent = nullptr);

QLineEdit *lineEdit(const QString &objectName, QWidget *parent = nullptr);
QComboBox *comboBox(const QString &objectName, QWidget *parent = nullptr);
QCheckBox *checkBox(const QString &caption, const QString &objectName, QWidget *parent = nullptr);

// Adds "caption control" as one row of a grid layout at (row, column*2).
void addRow(QGridLayout *grid, int row, int column, const QString &caption, QWidget *control);

// Caption without "&" accelerators, for accessible names.
QString plainCaption(const QString &caption);

// The red "*" beside a required field.
QLabel *requiredMark(QWidget *parent);

// A right-aligned row of buttons, as dialogs end.
QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons);

// Where Enter in an edit takes the focus. Without controls, every edit, combo box, check box,
// radio button, spin box and date box under the owner moves on to the next control in the focus
// chain that takes the focus. With controls, Enter moves to the next one of them that is enabled
// and visible; from the last one it runs atEnd when given, else it focuses after when given.
struct EnterOrder {
    QList<QWidget *> controls = {};
    QWidget *after = nullptr;
    std::function<void()> atEnd = {};
};

// The one Enter policy of the program: Enter moves the focus on as the order says, and Enter on a
// focused button (made by button()) presses it. The returned filter belongs to the owner; deleting
// it ends this order.
QObject *enterMovesFocus(QWidget *owner, EnterOrder order = {});

} // namespace forms
