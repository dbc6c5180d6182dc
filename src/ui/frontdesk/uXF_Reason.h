// The return dialog: how many units of an ordered line go back, and why.
#pragma once

#include <QDialog>
#include <QString>

class AppContext;
class QLineEdit;
class QSpinBox;

// "原因说明": the quantity to return (at most the returnable quantity) and the reason. Accepted
// only when both pass the return checks.
class TfrmXF_Reason : public QDialog {
    Q_OBJECT
public:
    TfrmXF_Reason(AppContext &ctx, qint64 returnable, QWidget *parent = nullptr);

    qint64 quantity() const;
    QString reason() const;

    // "确定": the checks in order, each focusing its field; accepts when they pass.
    void confirm();

private:
    AppContext &m_ctx;
    qint64 m_returnable;
    QSpinBox *m_num;
    QLineEdit *m_reason;
};
