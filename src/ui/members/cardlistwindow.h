// The shape the card upgrade, loss report and card return windows share.
#pragma once

#include "app/database.h"
#include "common/gridmodel.h"
#include "common/windowbase.h"

#include <QStringList>

class DataGrid;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// Fills the main window's working area (the card windows open maximised, but never over the main
// window's top bar); without a published area the window is maximised on its screen.
void fillWorkingArea(QWidget *w, const QRect &area);

// 会员卡号, 会员姓名, 证件号码, [卡内余额,] 卡内积分, 卡类型, 卡状态 (the state's text) over the
// rows of cardlife::search.
QVector<GridColumn> cardListColumns(bool withBalance);

// A search row (field list comboLX, box fedtPKH, 查询(&Q) opening the card picker under the box),
// the grid of cards, and under it the caption and number of the card to act on (lblKH), which follow
// the grid's current row. Enter in the box searches; choosing a field puts the focus in the box.
// Subclasses give the rows and add their own controls to bottomRow() and their choices above the
// search row through topLayout().
class CardListWindow : public WindowBase {
    Q_OBJECT
public:
    CardListWindow(AppContext &ctx, const QStringList &fields, QWidget *parent = nullptr);

    void search();      // Enter in fedtPKH
    void pickClicked(); // 查询(&Q)
    DataGrid *grid() const { return m_grid; }
    QString currentCard() const; // empty when the grid is empty
    bool listEmpty() const;

protected:
    virtual RowSet rows(int field, const QString &value) = 0;
    void placeOnFirstShow() override;
    void firstLoad() override {}
    void setCardCaption(const QString &caption);
    // Empties the box and runs the search again (after a write).
    void clearAndSearch();
    QVBoxLayout *topLayout() const { return m_top; }
    QHBoxLayout *bottomRow() const { return m_bottom; }

    QComboBox *m_field;
    QLineEdit *m_box;
    QPushButton *m_query;
    QLabel *m_cardCaption;
    QLabel *m_card; // lblKH

private:
    void currentChanged();
    DataGrid *m_grid;
    QVBoxLayout *m_top;
    QHBoxLayout *m_bottom;
};
