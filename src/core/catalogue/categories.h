#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QString>

#include <functional>

// Item categories (ItemFL) as the catalogue's categories tab maintains them. Writes take a Confirm
// as in premises.h: asked once the checks before the question pass; a No gives a refusal with an
// empty message. No operation-log rows are written for categories.
namespace categories {

using Confirm = ::Confirm;

struct Category {
    QString code;         // FLH
    QString name;         // FLM
    bool service = false; // FLLB 1
};

// FLH, FLM, FLLB in table order.
RowSet load(Database &db);

Outcome add(Database &db, Category category, const Confirm &confirm);
// Changes name and flag; the code picks the row and is never changed.
Outcome modify(Database &db, Category category, const Confirm &confirm);
Outcome remove(Database &db, bool adding, const QString &code, const Confirm &confirm);

} // namespace categories
