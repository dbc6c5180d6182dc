#include "catalogue/categorytab.h"

// Placeholder so the catalogue window builds; the category tab replaces this file.
CategoryTab::CategoryTab(AppContext &ctx, QWidget *parent) : QWidget(parent) {
    (void)ctx;
}

void CategoryTab::reload() {}
