#pragma once

#include "app/appcontext.h"
#include "app/refusal.h"

#include <QString>
#include <QVector>

namespace navigation {

struct FrontCode {
    int code;
    QString caption;
};

struct Tile {
    int code;
    QString caption;
    QString objectName;
    int tab; // 0 会员管理, 1 查询统计, 2 系统设置, 3 营销管理
};

const QVector<FrontCode> &frontDeskCodes(); // 1001..1015
const QVector<Tile> &backOfficeTiles();     // the 42 tiles, in tab order
QStringList tabCaptions();

enum Mode { None = 0, FrontDesk = 1, BackOffice = 2 };

// What the main window shows after login, from the access mask and operator type.
struct Decision {
    Mode mode = None;
    bool showSwitch = false;
    QString switchCaption; // "转后台管理" or "转前台消费"
};
Decision decide(const TCZYUSER &user);

// A tile is usable with its permission; the stock query also needs stock keeping.
bool tileEnabled(const AppContext &ctx, const Tile &tile);

// The caption of a front-desk or back-office code; empty for a code of neither table.
QString caption(int code);

// What an operator without the code is told when he reaches its action by any path:
// "您没有<caption>的权限!" (1001 reads "开单", as the quick-open box says it).
QString noPermissionText(int code);

// The gate every action runs first, whichever control, key or window reached it: success for an
// operator holding the code (or "admin"), else the refusal above.
Outcome permit(const AppContext &ctx, int code);

inline const QString kToBackOffice = QStringLiteral("转后台管理");
inline const QString kToFrontDesk = QStringLiteral("转前台消费");

} // namespace navigation
