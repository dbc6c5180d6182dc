// The list window frame: a toolbar over a read-only grid, for the settings lists.
#pragma once

#include "common/windowbase.h"

#include <QStringList>

class DataGrid;
class ListPage;
class QToolBar;
class QToolButton;

// What the list frame's kind code changes: the toolbar and the print title.
struct KyKind {
    QString code;
    bool addVisible = true;
    bool deleteVisible = true;
    QString modifyCaption = QStringLiteral("修改");
    bool otherVisible = false;
    QString otherCaption = QStringLiteral("其它设置");
    QString printTitle;
};
KyKind kyKind(const QString &code); // the default toolbar and an empty title for an unknown code

// The list window frame: a toolbar (增加, 修改, 删除, an optional extra button, 打印, 关闭) over a
// read-only grid, on a ListPage. A derived window sets its kind, loads the grid in refresh() and
// handles the add, modify, delete and extra buttons; each runs through the guard.
class TfrmkyBase : public WindowBase {
    Q_OBJECT
public:
    TfrmkyBase(AppContext &ctx, QWidget *parent = nullptr);

    void setKind(const QString &code);
    const KyKind &kind() const { return m_kind; }
    ListPage *page() const { return m_page; }
    DataGrid *grid() const;
    QToolBar *toolBar() const;
    // The page header of "打印": the kind's print title and a line of 16 blanks.
    QStringList printTitleLines() const;

    virtual void refresh() {} // (re)loads the grid
    virtual void addClicked() {}
    virtual void modifyClicked() {}
    virtual void deleteClicked() {}
    virtual void otherClicked() {}
    void printClicked();

protected:
    void firstLoad() override { refresh(); }

private:
    KyKind m_kind;
    ListPage *m_page;
    QToolButton *m_add, *m_modify, *m_del, *m_other, *m_print, *m_back;
};
