#pragma once

#include <QWidget>

class AppContext;

// The "商品分类设置" tab of the catalogue window.
class CategoryTab : public QWidget {
    Q_OBJECT
public:
    CategoryTab(AppContext &ctx, QWidget *parent = nullptr);
    void reload();
};
