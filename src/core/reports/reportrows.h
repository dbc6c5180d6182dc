#pragma once

#include "app/database.h"

#include <algorithm>

// The rows of a report statement, each with room kept for the columns the report computes and
// appends afterwards: a year of lines is millions of rows, and growing every row once more would
// reallocate each of them.
namespace reportrows {

inline const QString *text(const QVariant &v) {
    return v.typeId() == QMetaType::QString ? static_cast<const QString *>(v.constData()) : nullptr;
}

inline RowSet query(Database &db, const QString &sql, const Params &params, int spareColumns) {
    Statement st(db, sql);
    st.bindAll(params);
    RowSet rs;
    bool first = true;
    int n = 0;
    // The names once a row is there (or the statement is done), as Database::query reads them.
    auto names = [&] {
        n = st.columnCount();
        for (int i = 0; i < n; ++i)
            rs.columns << st.columnName(i);
        first = false;
    };
    while (st.next()) {
        if (first)
            names();
        QVector<QVariant> row;
        row.reserve(n + std::max(spareColumns, 0));
        const QVector<QVariant> *previous = rs.rows.isEmpty() ? nullptr : &rs.rows.constLast();
        for (int i = 0; i < n; ++i) {
            QVariant v = st.value(i);
            // The lines of one bill repeat its number, time and operator: an equal text shares
            // the previous row's string instead of keeping a copy of its own.
            if (previous) {
                const QString *now = text(v), *before = text((*previous)[i]);
                if (now && before && *now == *before)
                    v = (*previous)[i];
            }
            row << std::move(v);
        }
        rs.rows.push_back(std::move(row));
    }
    if (first)
        names();
    return rs;
}

} // namespace reportrows
