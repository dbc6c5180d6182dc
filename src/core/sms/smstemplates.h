// Prepared SMS texts with their titles (yddxb), kept by the template window and copied into the
// send windows through the picker.
#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QString>

class AppContext;

namespace smstemplates {

// Every template in the order added. Columns: ID, dxfl (title), dxrl (text).
RowSet list(Database &db);
// Templates whose title holds the typed text anywhere (literally, letter case ignored).
RowSet find(Database &db, const QString &titlePart);

// Adds a template: the title (trimmed) and the text must not be empty.
Outcome add(Database &db, const QString &title, const QString &text);
// Changes the template id; refused when another workstation removed it meanwhile.
Outcome change(Database &db, qint64 id, const QString &title, const QString &text);
// Deletes the template id after the question.
Outcome remove(Database &db, qint64 id, const Confirm &confirm);
QString removeQuestion();

} // namespace smstemplates
