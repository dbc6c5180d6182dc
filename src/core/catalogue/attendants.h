#pragma once

#include "app/database.h"
#include "app/refusal.h"

#include <QString>

#include <optional>

class AppContext;

// The attendant list (table fwyxx) and its changes, each logged under permission 2041.
namespace attendants {

inline constexpr int kPurview = 2041;

struct Attendant {
    QString fwbh;  // number, stored exactly as typed
    QString fwy;   // name
    QString xb;    // "女" or "男"
    QString fwyjb; // grade
    QString zjhm;  // ID number, digits
    QString bz;    // remark
    int gzcs = 0;  // services in progress, kept by the front desk
};

// Every attendant, in the order they were added. Columns: ID,fwbh,fwy,xb,fwyjb,zjhm,BZ,gzcs,zt.
RowSet list(Database &db);
std::optional<Attendant> find(Database &db, const QString &fwbh);

// "正忙" while the attendant is serving, otherwise "空闲".
QString stateText(int gzcs);

// The list filter "fwbh like 'text%'" applied to loaded rows: the typed text matched literally as
// a prefix, ignoring letter case as the number's key does. Empty text matches every row.
bool numberMatches(const QString &fwbh, const QString &typed);

// Refusals carry the control to focus: "fedtID" or "fedtXM".
Outcome add(AppContext &ctx, const Attendant &a);
Outcome modify(AppContext &ctx, const Attendant &a);
// In one transaction; a database error rolls back, logs the failure and is refused with
// "删除服务员出错!" (error icon). The busy count is not consulted.
Outcome remove(AppContext &ctx, const QString &fwbh, const QString &name);

} // namespace attendants
