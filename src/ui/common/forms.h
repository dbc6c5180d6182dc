#pragma once

#include <QString>

#include <initializer_list>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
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

// Makes Enter in each of the given widgets move the focus to the next widget in the list.
void enterMovesFocus(QWidget *owner);

} // namespace forms
