// The item categories tab of the catalogue window.
#pragma once

#include <QWidget>

class AppContext;
class MasterEdit;
class QCheckBox;
class QLineEdit;

// The "商品分类设置" tab of the catalogue window: item categories (ItemFL).
class CategoryTab : public QWidget {
    Q_OBJECT
public:
    CategoryTab(AppContext &ctx, QWidget *parent = nullptr);
    // Loads the list again and goes to its first row.
    void reload();

protected:
    void showEvent(QShowEvent *e) override;

private:
    AppContext &m_ctx;
    MasterEdit *m_master;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QCheckBox *m_service;
};
