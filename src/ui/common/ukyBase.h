#pragma once

#include <QDialog>
#include <QStringList>

class AppContext;
class DataGrid;
class QToolBar;
class QToolButton;

// Centres a window on the main window's working area when one has been published:
// left = area left + (area width - width) / 2 + 1, top = area top + (area height - height) / 2.
void centreOnClientArea(QWidget *w, const QRect &area);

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
// read-only grid. A derived window sets its kind, loads the grid in refresh() and handles the
// add, modify, delete and extra buttons.
class TfrmkyBase : public QDialog {
    Q_OBJECT
public:
    TfrmkyBase(AppContext &ctx, QWidget *parent = nullptr);

    void setKind(const QString &code);
    const KyKind &kind() const { return m_kind; }
    DataGrid *grid() const { return m_grid; }
    QToolBar *toolBar() const { return m_toolBar; }
    // The page header of "打印": the kind's print title and a line of 16 blanks.
    QStringList printTitleLines() const;

    virtual void refresh() {} // (re)loads the grid
    virtual void addClicked() {}
    virtual void modifyClicked() {}
    virtual void deleteClicked() {}
    virtual void otherClicked() {}
    void printClicked();

protected:
    void showEvent(QShowEvent *e) override;
    AppContext &m_ctx;

private:
    QToolButton *toolButton(const QString &caption, const QString &name);
    KyKind m_kind;
    QToolBar *m_toolBar;
    DataGrid *m_grid;
    QToolButton *m_add, *m_modify, *m_del, *m_other, *m_print, *m_back;
    bool m_shown = false;
};
