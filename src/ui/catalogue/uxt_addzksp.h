// The exchange gift dialog: adds or changes one gift with its points and validity dates.
#pragma once

#include <QDialog>

class AppContext;
class QDateEdit;
class QLineEdit;
class QSpinBox;

// "增加兑换礼品" / "修改兑换礼品": adds or changes one exchange gift. Accepted after a save.
class Tfrmxt_addzksp : public QDialog {
    Q_OBJECT
public:
    // mode is "Add" (key -1) or "Modify" (the gift's ID).
    Tfrmxt_addzksp(AppContext &ctx, const QString &mode, qint64 key, QWidget *parent = nullptr);

    void save(); // fbtnAdd

private:
    AppContext &m_ctx;
    bool m_modify;
    qint64 m_key;
    QString m_loadedName;
    QLineEdit *m_name;
    QSpinBox *m_points;
    QDateEdit *m_first;
    QDateEdit *m_last;
};
