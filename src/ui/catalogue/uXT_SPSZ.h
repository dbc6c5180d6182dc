// The catalogue window: item categories, consumption items and exchange gifts on three tabs.
#pragma once

#include "common/listpage.h"

#include <QDialog>

class AppContext;
class CategoryTab;
class DataGrid;
class QTabWidget;

// "商品设置": categories, catalogue items and exchange gifts on three tabs.
class TfrmXT_SPSZ : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXT_SPSZ(AppContext &ctx, QWidget *parent = nullptr);

    void reloadItems();
    void reloadGifts();

    // What one list tab shows and does; the items and the gifts tabs differ only in this.
    struct ListTabDesc;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // A list tab and its last search.
    struct Tab {
        ListPage *page = nullptr;
        bool searched = false;
        int field = 0;
        QString text;
        std::function<RowSet(bool searched, int field, const QString &text)> load;
    };
    QWidget *buildTab(Tab &tab, const ListTabDesc &desc);
    void reload(Tab &tab);
    void removeCurrent(Tab &tab, const ListTabDesc &desc);
    void tabShown(int index);

    AppContext &m_ctx;
    QTabWidget *m_tabs;
    CategoryTab *m_categories;
    Tab m_items;
    Tab m_gifts;
};
