// The permission window: the front-desk and back-office codes of one operator at a time.
#pragma once

#include "common/windowbase.h"
#include "system/operators.h"

class DataGrid;
class QCheckBox;
class QListWidget;

// "权限管理": the operators other than "admin", and two check lists of permission codes for the
// one selected. Saving rewrites the codes the lists show and keeps any other code the operator holds.
class Tfrmxt_qxGL : public WindowBase {
    Q_OBJECT
public:
    Tfrmxt_qxGL(AppContext &ctx, const QString &userId, QWidget *parent = nullptr);

    QListWidget *frontList() const { return m_front; }
    QListWidget *backList() const { return m_back; }
    DataGrid *grid() const { return m_grid; }
    void save(); // btnSave

protected:
    void firstLoad() override;

private:
    void tickForCurrentRow();
    static void fill(QListWidget *list, const QVector<operators::Permission> &entries);
    static QList<int> codes(const QListWidget *list, bool tickedOnly);
    static void tickAll(QListWidget *list, bool on);

    QString m_startId;
    DataGrid *m_grid;
    QListWidget *m_front, *m_back;
    QCheckBox *m_frontAll, *m_frontNone, *m_backAll, *m_backNone;
};
