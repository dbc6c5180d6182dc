// The SMS template window.
#pragma once

#include "common/windowbase.h"

class DataGrid;
class QLineEdit;
class QPlainTextEdit;

// "预定短信设置": the templates (yddxb) with a title box and a text box. The window adds or changes:
// adding when it opens and after 增加(&A), changing after 修改(&M). Moving in the grid copies the
// current template into the boxes and leaves the mode as it was, so that 保存(&S) while adding adds
// a copy.
class TfrmdxYDDXSZ : public WindowBase {
    Q_OBJECT
public:
    explicit TfrmdxYDDXSZ(AppContext &ctx, QWidget *parent = nullptr);

    void addClicked();    // 增加(&A)
    void modifyClicked(); // 修改(&M)
    void saveClicked();   // 保存(&S)
    void deleteClicked(); // 删除(&D)
    bool changing() const { return m_changing; }
    DataGrid *grid() const { return m_grid; }

protected:
    void firstLoad() override;
    void placeOnFirstShow() override;

private:
    void reload();
    void copyCurrent();

    DataGrid *m_grid;
    QLineEdit *m_title;
    QPlainTextEdit *m_text;
    bool m_changing = false;
};
