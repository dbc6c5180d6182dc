// The SMS template picker of the send windows.
#pragma once

#include "common/windowbase.h"

class DataGrid;
class QLineEdit;

// "查询预定短信": templates whose title holds the filter; "选取(&S)" (or a double click on a
// row) closes with OK and the caller takes text().
class TfrmdxCXYDDX : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmdxCXYDDX(AppContext &ctx, QWidget *parent = nullptr);

    void query();         // 查询(&Q), Enter in the title box
    void select();        // 选取(&S)
    QString text() const; // the current template's text; empty on an empty list
    DataGrid *grid() const { return m_grid; }

protected:
    void firstLoad() override;

private:
    QLineEdit *m_title;
    DataGrid *m_grid;
};

// Runs the picker; true when it closed with OK, text then holds the chosen template's text (empty
// when the list was empty).
bool pickSmsTemplate(AppContext &ctx, QWidget *parent, QString &text);
