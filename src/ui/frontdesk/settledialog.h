// What the three settlement dialogs besides payment share: the bill they settle and 确认/取消.
#pragma once

#include "frontdesk/checkout.h"

#include <QDialog>

#include <functional>

class AppContext;
class QGridLayout;
class QPushButton;

class SettleDialog : public QDialog {
    Q_OBJECT
public:
    virtual void ok() = 0; // btnOK

protected:
    // The bill, its opening time and its amount on top; rows of the dialog's own go into fields().
    SettleDialog(AppContext &ctx, const checkout::Group &group, const QString &objectName, const QString &title,
                 QWidget *parent);
    QGridLayout *fields() const { return m_fields; }
    // Runs the settlement under the guard and shows its refusal; closes with 1 when it was written.
    void settle(const QString &what, const std::function<Outcome()> &op);

    AppContext &m_ctx;
    checkout::Group m_group;
    QPushButton *m_ok;
    QPushButton *m_cancel;

private:
    QGridLayout *m_fields;
};

// 顾客免单 and 顾客退单: a supervisor holding the permission confirms, and a note says why.
class SupervisedDialog : public SettleDialog {
    Q_OBJECT
public:
    void verify(); // btnYZ
    bool supervisorVerified() const { return m_verified; }

protected:
    SupervisedDialog(AppContext &ctx, const checkout::Group &group, const QString &objectName, const QString &title,
                     const QString &noteCaption, int permission, QWidget *parent);
    QString supervisor() const;
    QString note() const;

private:
    int m_permission;
    bool m_verified = false;
};
