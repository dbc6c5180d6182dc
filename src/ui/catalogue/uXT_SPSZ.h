#pragma once

#include <QDialog>

class AppContext;
class CategoryTab;
class DataGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

// "商品设置": categories, catalogue items and exchange gifts on three tabs.
class TfrmXT_SPSZ : public QDialog {
    Q_OBJECT
public:
    explicit TfrmXT_SPSZ(AppContext &ctx, QWidget *parent = nullptr);

    void reloadItems();
    void reloadGifts();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QWidget *buildItemsTab();
    QWidget *buildGiftsTab();
    void tabShown(int index);

    void addItem();
    void modifyItem();
    void deleteItem();
    void searchItems();
    void itemIntake();

    void addGift();
    void modifyGift();
    void deleteGift();
    void searchGifts();
    void giftIntake();

    AppContext &m_ctx;
    QTabWidget *m_tabs;
    CategoryTab *m_categories;

    DataGrid *m_items;
    QLineEdit *m_itemText;
    QComboBox *m_itemField;
    int m_itemSearch = 0; // 0 all, 1 by name, 2 by short code
    QString m_itemSearchText;

    DataGrid *m_gifts;
    QLineEdit *m_giftText;
    bool m_giftSearch = false;
    QString m_giftSearchText;
};
