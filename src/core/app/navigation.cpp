/*
 * Holds the front-desk and back-office permission codes with their captions, and decides from an
 * operator's access mask and type which side of the main window opens. The tables are static
 * vectors built on first use. caption searches both tables, and noPermissionText and permit turn a
 * missing permission into the refusal text. tileEnabled also checks the stock-keeping setting for
 * the stock query tile. Permission answers come from the AppContext, so they follow whoever logged
 * in last.
 */
#include "app/navigation.h"

namespace navigation {

const QVector<FrontCode> &frontDeskCodes() {
    // Codes run from 1001 to 1015 without gaps, each with its front-desk caption.
    static const QVector<FrontCode> codes{
        {1001, QStringLiteral("客户开单")},       {1002, QStringLiteral("消费下单")},
        {1003, QStringLiteral("客户消费结帐")},   {1004, QStringLiteral("客户预定")},
        {1005, QStringLiteral("客户并单")},       {1006, QStringLiteral("拆单")},
        {1007, QStringLiteral("前台发送短信")},   {1008, QStringLiteral("客户免单")},
        {1009, QStringLiteral("客户退单")},       {1010, QStringLiteral("清理手牌")},
        {1011, QStringLiteral("员工交接班")},     {1012, QStringLiteral("挂帐付款")},
        {1013, QStringLiteral("冲销错误消费")},   {1014, QStringLiteral("积分兑换")},
        {1015, QStringLiteral("前台会员卡查询")},
    };
    return codes;
}

const QVector<Tile> &backOfficeTiles() {
    // Ordered by tab, not by code: 2040 sits in the query tab, and 2041 and 2042 sit in the
    // settings tab, while 2006 and 2033 have no tile. The last field indexes tabCaptions().
    static const QVector<Tile> tiles{
        {2001, QStringLiteral("增加修改会员"), QStringLiteral("imgHY_XGHYXX"), 0},
        {2002, QStringLiteral("发放会员卡"), QStringLiteral("imgHY_FK"), 0},
        {2003, QStringLiteral("卡充值"), QStringLiteral("imgHY_KCZ"), 0},
        {2004, QStringLiteral("修改卡密码"), QStringLiteral("imgHY_XGKMM"), 0},
        {2005, QStringLiteral("换卡"), QStringLiteral("imgHY_HK"), 0},
        {2007, QStringLiteral("挂失/取消"), QStringLiteral("imgHY_GSQXGS"), 0},
        {2008, QStringLiteral("卡类型升级"), QStringLiteral("imgHY_KSJ"), 0},
        {2009, QStringLiteral("密码初始化"), QStringLiteral("imgXT_MMCSH"), 0},
        {2010, QStringLiteral("退卡"), QStringLiteral("imgHY_TK"), 0},
        {2011, QStringLiteral("会员信息查询"), QStringLiteral("imgCX_HYXXCX"), 1},
        {2012, QStringLiteral("发卡查询"), QStringLiteral("imgCX_FKCX"), 1},
        {2013, QStringLiteral("卡充值查询"), QStringLiteral("imgCX_CZCX"), 1},
        {2014, QStringLiteral("卡余额查询"), QStringLiteral("imgCX_KYECX"), 1},
        {2015, QStringLiteral("财务报表"), QStringLiteral("imgCX_CWBB"), 1},
        {2016, QStringLiteral("消费账单查询"), QStringLiteral("imgCX_XFZDCX"), 1},
        {2017, QStringLiteral("商品库存查询"), QStringLiteral("imgCX_KCCX"), 1},
        {2018, QStringLiteral("营业员销售查询"), QStringLiteral("imgCX_YYYCX"), 1},
        {2019, QStringLiteral("礼品兑换查询"), QStringLiteral("imgCX_THLPCX"), 1},
        {2020, QStringLiteral("营业日报表"), QStringLiteral("imgCX_YYRBB"), 1},
        {2021, QStringLiteral("预定客户查询"), QStringLiteral("imgCX_YDKHCX"), 1},
        {2022, QStringLiteral("交接班信息查询"), QStringLiteral("imgCX_YGJJB"), 1},
        {2023, QStringLiteral("冲账查询"), QStringLiteral("imgCX_XFCZCX"), 1},
        {2024, QStringLiteral("操作日志"), QStringLiteral("imgCX_ZCRZ"), 1},
        {2040, QStringLiteral("服务员提成查询"), QStringLiteral("imgCX_FWYTCCX"), 1},
        {2025, QStringLiteral("卡类型设置"), QStringLiteral("imgXT_KLXSZ"), 2},
        {2026, QStringLiteral("系统参数设置"), QStringLiteral("imgXT_XTCSSZ"), 2},
        {2027, QStringLiteral("积分规则"), QStringLiteral("imgXT_JFGZSZ"), 2},
        {2028, QStringLiteral("商品设置"), QStringLiteral("imgXT_XFSPSZ"), 2},
        {2029, QStringLiteral("操作员管理"), QStringLiteral("imgXT_CZYGL"), 2},
        {2030, QStringLiteral("数据备份恢复"), QStringLiteral("imgXT_SJBFHF"), 2},
        {2031, QStringLiteral("系统初始化"), QStringLiteral("imgXT_XTCSH"), 2},
        {2032, QStringLiteral("打印机设置"), QStringLiteral("imgXT_DYJSZ"), 2},
        {2034, QStringLiteral("房间设置"), QStringLiteral("imgXT_FJSZ"), 2},
        {2035, QStringLiteral("手牌设置"), QStringLiteral("imgXT_FJCZSZ"), 2},
        {2041, QStringLiteral("服务员设置"), QStringLiteral("imgXT_FWYSZ"), 2},
        {2042, QStringLiteral("修改用户密码"), QStringLiteral("imgXT_XGHYMM"), 2},
        {2036, QStringLiteral("短信用户注册"), QStringLiteral("imgXT_DXYHZC"), 3},
        {2037, QStringLiteral("用户发送短信"), QStringLiteral("imgXT_DXFS"), 3},
        {2038, QStringLiteral("发送短信查询"), QStringLiteral("imgCX_FSDXCX"), 3},
        {2039, QStringLiteral("短信余额查询"), QStringLiteral("imgCX_DXYECX"), 3},
        {2043, QStringLiteral("发送其它短信"), QStringLiteral("imgDX_SINGLFS"), 3},
        {2044, QStringLiteral("预订短信设置"), QStringLiteral("imgDX_YDDX"), 3},
    };
    return tiles;
}

QStringList tabCaptions() {
    // The order matches the Tile::tab values 0 to 3.
    return {QStringLiteral("会员管理"), QStringLiteral("查询统计"), QStringLiteral("系统设置"),
            QStringLiteral("营销管理")};
}

QString caption(int code) {
    // A linear search, front desk first, then back office; a code found in neither, such as 2006,
    // gives an empty caption.
    for (const FrontCode &c : frontDeskCodes())
        if (c.code == code)
            return c.caption;
    for (const Tile &t : backOfficeTiles())
        if (t.code == code)
            return t.caption;
    return {};
}

QString noPermissionText(int code) {
    // 1001 uses the short action name instead of its table caption.
    const QString what = code == 1001 ? QStringLiteral("开单") : caption(code);
    return QStringLiteral("您没有%1的权限!").arg(what);
}

Outcome permit(const AppContext &ctx, int code) {
    // HasPermission is the only check, and the refusal names no control to focus.
    if (ctx.HasPermission(code))
        return Outcome::success();
    return Outcome::refuse(noPermissionText(code));
}

Decision decide(const TCZYUSER &user) {
    Decision d;
    // Mask 1 is front desk only and 2 is back office only. Mask 3 is both, with a switch button
    // whose caption names the other side. 0 or any other sum gives None.
    switch (user.accessMask) {
    case 1:
        d.mode = FrontDesk;
        break;
    case 2:
        d.mode = BackOffice;
        break;
    case 3:
        d.showSwitch = true;
        // Operators of type 1 who hold both rights start in the back office; everyone else starts
        // at the front desk.
        if (user.type == 1) {
            d.mode = BackOffice;
            d.switchCaption = kToFrontDesk;
        } else {
            d.mode = FrontDesk;
            d.switchCaption = kToBackOffice;
        }
        break;
    default:
        d.mode = None;
    }
    return d;
}

bool tileEnabled(const AppContext &ctx, const Tile &tile) {
    // Tile 2017 is the stock query; it is enabled only while the settings keep stock, whatever the
    // operator's rights.
    if (tile.code == 2017)
        return ctx.HasPermission(tile.code) && ctx.settings.stockKeeping;
    return ctx.HasPermission(tile.code);
}

} // namespace navigation
