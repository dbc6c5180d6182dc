// tarvel_gendata: fills a new application folder with three busy years of a bath centre, through
// the program's own database layer, for the benchmarks in this folder.
//
//   tarvel_gendata --home DIR [--years 3] [--scale 1.0] [--seed N] [--end yyyy-MM-dd]
//
// At scale 1: about 1.09 M bills with 8.7 M lines, 50,000 members and cards, their card movements,
// the operation log and the shift handovers. Every amount is written as whole fen.
#include "benchsupport.h"

#include "app/database.h"
#include "app/datamodule.h"
#include "app/money.h"
#include "app/passwords.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>

#include <set>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------------
// Random numbers: a small fast generator, the same data for the same seed.
class Rng {
public:
    // Spreads the seed through a multiply and an add before the first draw, so neighbouring seeds
    // such as 1 and 2 start from states far apart; a given seed always yields the same sequence,
    // which is what makes a run repeatable through --seed.
    explicit Rng(quint64 seed) : m_s(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
    // Each draw advances the state by a fixed odd step and returns a mixed copy of it (three
    // shift-xor-multiply rounds); the state itself is never mixed, so draw k depends only on the
    // seed and on k.
    quint64 next() {
        quint64 z = (m_s += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // lo..hi, both included
    qint64 range(qint64 lo, qint64 hi) { return lo + static_cast<qint64>(next() % static_cast<quint64>(hi - lo + 1)); }
    // Keeps the top 53 bits of next() and scales them by 2^-53, so the value lies in [0, 1) and
    // never reaches 1; chance(p) is therefore true with probability p, never for p = 0 and always
    // for p = 1.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double p) { return unit() < p; }
    // Uniform over the vector through range(0, size - 1); the vector must not be empty, because
    // range would then take its modulus by zero.
    template <typename T> const T &pick(const std::vector<T> &v) {
        return v[static_cast<size_t>(range(0, qint64(v.size()) - 1))];
    }
    // an index drawn with the given weights
    int weighted(const std::vector<int> &weights) {
        // Draws r uniformly in [0, total) and subtracts the weights in order; the first index that
        // drives r below zero wins. Example: weights {45, 30, 15, 10} and r = 60 give 60 - 45 =
        // 15, then 15 - 30 < 0, so index 1. A zero weight can never win, and the total must be
        // above zero.
        const int total = std::accumulate(weights.begin(), weights.end(), 0);
        qint64 r = range(0, total - 1);
        for (size_t i = 0; i < weights.size(); ++i) {
            r -= weights[i];
            if (r < 0)
                return static_cast<int>(i);
        }
        // Reached only if no index took r below zero, which the subtraction rules out for a
        // positive total; it then falls back to the last index.
        return static_cast<int>(weights.size()) - 1;
    }

private:
    // The whole generator state; Generator holds one Rng by reference, so every draw in a run
    // comes from this single sequence and the order of draws decides the data.
    quint64 m_s;
};

// ---------------------------------------------------------------------------------------------
// Wall-clock time as the file stores it: seconds from 1970-01-01 00:00:00 local, no zone.
using Secs = qint64;
// Every day counts exactly 86400 s: times carry no zone and no daylight shift, so days, hours and
// shifts are plain integer arithmetic on Secs.
constexpr Secs kDay = 86400;
constexpr Secs kHour = 3600;

// Counts days from the epoch day by treating March as the first month (January and February belong
// to the previous year, hence y -= m <= 2) and splitting time into 400-year eras of 146097 days.
// Check for the epoch day itself: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
// 146097 + 135080 - 719468 = 0.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// Inverse of daysFromCivil: shifts the count to the March-based era origin, finds the era, the
// year of the era and the March-based month mp; mp 10 and 11 are January and February of the next
// calendar year, which is why m <= 2 adds one to y. Day 0 gives back the epoch day.
void civilFromDays(qint64 z, int &y, unsigned &m, unsigned &d) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<qint64>(yoe) + era * 400 + (m <= 2));
}

// Midnight of the date in file seconds; the QDate must be valid, since its year, month and day go
// straight into daysFromCivil.
Secs secsOf(const QDate &d) {
    return daysFromCivil(d.year(), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day())) * kDay;
}

// "yyyy-MM-dd HH:mm:ss"
QString stamp(Secs t) {
    // Floors the division, so a time before the epoch still lands on the earlier day with a second
    // of day in 0..86399: t = -1 gives days -1 and sod 86399, that is 23:59:59.
    const qint64 days = t >= 0 ? t / kDay : (t - kDay + 1) / kDay;
    const Secs sod = t - days * kDay;
    int y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    // 32 bytes hold the 19 characters of the stamp and its terminator for any four-digit year.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02d:%02d:%02d", y, m, d, static_cast<int>(sod / 3600),
                  static_cast<int>(sod / 60 % 60), static_cast<int>(sod % 60));
    return QString::fromLatin1(buf);
}
// "yyyy-MM-dd HH:mm", as a reversal stamps its bill
QString stampMinutes(Secs t) {
    // Cuts the seconds off the full stamp, keeping the first 16 characters "yyyy-MM-dd HH:mm"; the
    // CZSJ column of a reversed bill gets this form.
    return stamp(t).left(16);
}
QString dayText(Secs t) {
    // The first ten characters of the stamp, "yyyy-MM-dd"; used for gift validity, progress output
    // and the bill-number day.
    return stamp(t).left(10);
}
// "yyyymmdd", the head of a bill number
QString billDay(Secs t) {
    // Drops the two dashes from the day text; day() appends a four-digit serial, so bill numbers
    // are twelve digits that sort by day and then by opening order within the day.
    const QString s = dayText(t);
    return s.left(4) + s.mid(5, 2) + s.mid(8, 2);
}

QString yuanText(qint64 fen) {
    // Formats through Money, so amounts in log and card texts read the way the program's own money
    // type prints them.
    return Money::fromFen(fen).toString();
}

// ---------------------------------------------------------------------------------------------
// Names, places and the catalogue of a centre.
const std::vector<QString> kSurnames = [] {
    // One string per character of the literal; the order matters, because surnameIndex favours the
    // front of the list.
    std::vector<QString> v;
    const QString s = QStringLiteral(
        "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟"
        "谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
    // Iterates UTF-16 units; every surname character here lies in the basic plane, so each unit is
    // a whole character.
    for (const QChar c : s)
        v.push_back(QString(c));
    return v;
}();
// The most common surnames come up far more often, as they do in a real member list.
int surnameIndex(Rng &rng) {
    // Raising a uniform u to the power 2.2 crowds results toward 0: half of all draws (u < 0.5)
    // land in the first 22 % of the list, since 0.5^2.2 is about 0.22. Because unit() stays below
    // 1, the index stays below the list size.
    const double u = rng.unit();
    return static_cast<int>(std::floor(std::pow(u, 2.2) * static_cast<double>(kSurnames.size())));
}
// Single characters drawn one at a time by personName, so given names are free combinations of
// these characters rather than whole names from the list.
const QString kGiven =
    QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华建国建华志强文斌海燕玉兰小红"
                   "晓东丹宇浩然子轩欣怡梓涵一鸣思远俊杰雨萱佳琪鹏飞婷婷雪梅春生永福德胜立新国庆红梅淑珍"
                   "秀珍凤英金凤玉梅晨阳博文天宇嘉怡诗涵子豪");

QString personName(Rng &rng) {
    // One surname, then two given-name characters in 70 % of names and one otherwise, so names are
    // two or three characters long.
    QString n = kSurnames[static_cast<size_t>(surnameIndex(rng))];
    const int chars = rng.chance(0.7) ? 2 : 1;
    for (int i = 0; i < chars; ++i)
        n += kGiven[static_cast<int>(rng.range(0, kGiven.size() - 1))];
    return n;
}

// One place for a person: code opens the identity number, place starts the street address and
// postal fills the postal code column, all three taken from the same row.
struct Region {
    const char *code;
    const char *place;
    const char *postal;
};
const std::array<Region, 12> kRegions{{{"310104", "上海市徐汇区", "200030"},
                                       {"310105", "上海市长宁区", "200050"},
                                       {"310115", "上海市浦东新区", "200120"},
                                       {"320102", "江苏省南京市玄武区", "210018"},
                                       {"320583", "江苏省昆山市", "215300"},
                                       {"330106", "浙江省杭州市西湖区", "310013"},
                                       {"340104", "安徽省合肥市蜀山区", "230031"},
                                       {"370202", "山东省青岛市市南区", "266001"},
                                       {"410105", "河南省郑州市金水区", "450003"},
                                       {"420106", "湖北省武汉市武昌区", "430061"},
                                       {"110105", "北京市朝阳区", "100020"},
                                       {"440106", "广东省广州市天河区", "510630"}}};
const std::vector<QString> kRoads{QStringLiteral("漕溪北路"), QStringLiteral("中山西路"), QStringLiteral("人民路"),
                                  QStringLiteral("解放路"),   QStringLiteral("建设路"),   QStringLiteral("淮海中路"),
                                  QStringLiteral("长江路"),   QStringLiteral("和平路"),   QStringLiteral("文化路"),
                                  QStringLiteral("新华路")};
const std::vector<QString> kCompanies{
    QStringLiteral("华东建设集团"),     QStringLiteral("东方贸易有限公司"), QStringLiteral("新世纪电子科技"),
    QStringLiteral("长江物流有限公司"), QStringLiteral("市第一人民医院"),   QStringLiteral("实验中学"),
    QStringLiteral("恒通房地产"),       QStringLiteral("个体经营"),         QString()};
const std::vector<QString> kJobs{QStringLiteral("经理"), QStringLiteral("职员"),     QStringLiteral("教师"),
                                 QStringLiteral("医生"), QStringLiteral("工程师"),   QStringLiteral("销售"),
                                 QStringLiteral("司机"), QStringLiteral("自由职业"), QString()};
const std::vector<QString> kHobbies{
    QStringLiteral("游泳"), QStringLiteral("足疗"), QStringLiteral("桑拿"), QStringLiteral("按摩"),
    QStringLiteral("棋牌"), QStringLiteral("健身"), QStringLiteral("钓鱼"), QString()};

// 18-digit identity number with its check digit.
QString idNumber(Rng &rng, const Region &region, const QDate &birth) {
    // The first 17 characters: the six-digit region code, the birth date as yyyyMMdd and a
    // three-digit serial 001..999, zero-padded so that the length is always exactly 17.
    QString s = QString::fromLatin1(region.code) + birth.toString(QStringLiteral("yyyyMMdd")) +
                QStringLiteral("%1").arg(rng.range(1, 999), 3, 10, QLatin1Char('0'));
    // Each of the 17 digits is multiplied by its weight and summed; the sum modulo 11 indexes the
    // check characters. This needs every earlier character to be an ASCII digit, which the region
    // codes and the padded numbers ensure.
    static const int w[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char check[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (s[i].unicode() - '0') * w[i];
    return s + QLatin1Char(check[sum % 11]);
}

QString mobile(Rng &rng) {
    // Twenty-two three-digit prefixes; range(0, 21) in the return line must stay in step with this
    // count.
    static const int heads[] = {130, 131, 132, 133, 135, 136, 137, 138, 139, 150, 151,
                                152, 155, 158, 159, 177, 180, 181, 186, 187, 188, 189};
    // Prefix plus eight zero-padded digits, so every number has eleven digits, for example prefix
    // 138 and draw 42 give 138 followed by 00000042.
    return QStringLiteral("%1%2").arg(heads[rng.range(0, 21)]).arg(rng.range(0, 99999999), 8, 10, QLatin1Char('0'));
}

struct Category {
    // Two-digit code that items name in their category field and that is written as FLH.
    const char *code;
    const char *name;
    int service; // FLLB 1: the lines ask for an attendant and earn commission
};
// Categories 02, 03, 04 and 10 carry service 1; the codes must match the category fields of
// kItems, which refer to them by value.
const std::array<Category, 10> kCategories{{{"01", "洗浴", 0},
                                            {"02", "搓澡", 1},
                                            {"03", "足疗", 1},
                                            {"04", "按摩", 1},
                                            {"05", "饮料", 0},
                                            {"06", "酒水", 0},
                                            {"07", "香烟", 0},
                                            {"08", "小吃", 0},
                                            {"09", "客房", 0},
                                            {"10", "其他服务", 1}}};

struct ItemDef {
    // Category code, matching a code in kCategories; the row's index i in kItems becomes item ID i
    // + 1 in the database.
    const char *category;
    const char *name;
    const char *unit;
    int priceYuan;
    int tcfs;  // 0 none, 1 percent of the amount, 2 fen per unit
    int tcjeb; // percent, or fen per unit
    int stock; // 1: stock is kept
    // Draw weight for ordered lines; a weight of 0 is never drawn by Rng::weighted, which keeps
    // the admission and overnight-style rows out of the ordered lines unless planBill picks them
    // itself.
    int weight;
};
// Item IDs above kItems.size() up to this number are filled by catalogue() with generated stock
// items that no bill uses.
constexpr int kCatalogueSize = 200;
// Guests still in the house on the last evening: hand cards with an open bill.
constexpr int kOpenToday = 300;
// Commission example: an item with price 98, tcfs 1 and tcjeb 35 earns 35 % of its line's real
// pay, 34.30 yuan on a full-price line; one with tcfs 2 and tcjeb 1000 earns 1000 fen, 10 yuan,
// per unit. The four category-01 rows with weight 0 are the admission items planBill draws with
// its own weights.
const std::vector<ItemDef> kItems{
    {"01", "男宾浴资", "位", 68, 0, 0, 0, 0},      {"01", "女宾浴资", "位", 68, 0, 0, 0, 0},
    {"01", "儿童浴资", "位", 30, 0, 0, 0, 0},      {"01", "VIP浴资", "位", 128, 0, 0, 0, 0},
    {"01", "过夜费", "位", 40, 0, 0, 0, 2},        {"01", "汗蒸", "位", 48, 0, 0, 0, 4},
    {"02", "普通搓澡", "次", 25, 2, 1000, 0, 10},  {"02", "牛奶浴搓澡", "次", 58, 2, 2000, 0, 4},
    {"02", "盐浴", "次", 48, 2, 1500, 0, 3},       {"02", "修脚", "次", 40, 1, 40, 0, 5},
    {"03", "足疗(60分钟)", "钟", 98, 1, 35, 0, 8}, {"03", "足疗(90分钟)", "钟", 138, 1, 35, 0, 4},
    {"03", "中药泡脚", "次", 58, 1, 30, 0, 3},     {"04", "中式按摩", "钟", 128, 1, 40, 0, 6},
    {"04", "泰式按摩", "钟", 198, 1, 40, 0, 3},    {"04", "精油开背", "次", 168, 1, 40, 0, 4},
    {"04", "拔罐", "次", 38, 2, 1200, 0, 3},       {"04", "刮痧", "次", 38, 2, 1200, 0, 2},
    {"05", "矿泉水", "瓶", 5, 0, 0, 1, 22},        {"05", "可乐", "罐", 8, 0, 0, 1, 18},
    {"05", "雪碧", "罐", 8, 0, 0, 1, 10},          {"05", "红牛", "罐", 12, 0, 0, 1, 10},
    {"05", "鲜榨橙汁", "杯", 28, 0, 0, 0, 6},      {"05", "绿茶", "壶", 38, 0, 0, 0, 8},
    {"05", "菊花茶", "壶", 38, 0, 0, 0, 6},        {"05", "铁观音", "壶", 68, 0, 0, 0, 4},
    {"06", "青岛啤酒", "瓶", 15, 0, 0, 1, 12},     {"06", "百威啤酒", "瓶", 20, 0, 0, 1, 6},
    {"06", "红酒", "瓶", 198, 0, 0, 1, 1},         {"07", "中华(软)", "包", 75, 0, 0, 1, 4},
    {"07", "玉溪", "包", 25, 0, 0, 1, 5},          {"07", "利群", "包", 20, 0, 0, 1, 5},
    {"08", "炒面", "份", 28, 0, 0, 0, 7},          {"08", "水饺", "份", 25, 0, 0, 0, 7},
    {"08", "果盘", "份", 48, 0, 0, 0, 6},          {"08", "瓜子", "份", 10, 0, 0, 1, 9},
    {"08", "牛肉面", "碗", 32, 0, 0, 0, 6},        {"08", "炒饭", "份", 26, 0, 0, 0, 5},
    {"08", "小菜拼盘", "份", 36, 0, 0, 0, 3},      {"08", "方便面", "碗", 10, 0, 0, 1, 4},
    {"09", "钟点房", "小时", 60, 0, 0, 0, 2},      {"09", "VIP包房", "间", 288, 0, 0, 0, 1},
    {"10", "擦鞋", "双", 10, 2, 300, 0, 3},        {"10", "理发", "次", 30, 1, 30, 0, 2},
    {"10", "采耳", "次", 48, 1, 40, 0, 3},
};

struct CardTypeDef {
    const char *name;
    // 100 pays full price; 88 makes the card pay 88 % of the group's real total in settle.
    int rebate;   // percent of the bill the card pays
    int validity; // days, 0 never expires
    int weight;
    const char *remark;
};
// Row index + 1 is the CardType written to RebateInfo and CardInfo; the weights decide how often
// each type is issued.
const std::array<CardTypeDef, 7> kCardTypes{{{"普通卡", 100, 0, 35, "储值卡"},
                                             {"银卡", 95, 0, 25, "充值1000元以上"},
                                             {"金卡", 88, 0, 12, "充值3000元以上"},
                                             {"钻石卡", 80, 0, 3, "充值10000元以上"},
                                             {"月卡", 100, 30, 5, "30天有效"},
                                             {"季卡", 95, 90, 8, "90天有效"},
                                             {"年卡", 90, 365, 12, "365天有效"}}};

const std::vector<QString> kGifts{QStringLiteral("毛巾"),   QStringLiteral("拖鞋"),   QStringLiteral("洗发水"),
                                  QStringLiteral("沐浴露"), QStringLiteral("保温杯"), QStringLiteral("浴袍"),
                                  QStringLiteral("足疗券"), QStringLiteral("矿泉水")};
// Points per gift, parallel by index to kGifts; both lists have eight entries and settle indexes
// them with the same number.
const int kGiftPoints[] = {50, 30, 80, 80, 200, 500, 300, 5};

// ---------------------------------------------------------------------------------------------
// What the generator keeps in memory while it walks through the days.
struct Card {
    // Card number counting up from 60010001 in order of issue, so the numbers also sort by
    // creation time.
    QString id;
    int custId = 0;
    // The holder's identity number, copied onto the bills the card pays for.
    QString customerId;
    int type = 0; // index into kCardTypes
    Secs created = 0;
    Secs lostAt = 0;     // 0: never reported lost
    Secs returnedAt = 0; // 0: never returned
    Secs expiresAt = 0;  // 0: never expires
    // Amount paid in at issue, in fen; recharges raise balance only, so this keeps the opening
    // amount.
    qint64 paidIn = 0;   // KJE
    qint64 balance = 0;
    qint64 spent = 0;
    // score is what can still be spent on gifts, totalScore all points ever earned, bonus the
    // points given at issue; all start equal to bonus.
    qint64 score = 0, totalScore = 0, bonus = 0;
    // ID of the operator who issued the card, written as the opening CardBill user and as BKRY.
    QString issuer;
    // Set only when cardEndings writes the return; finish() reads this, not returnedAt, to choose
    // state 3.
    bool returned = false;
    // A card pays from its creation up to, but not including, the first of its lost, returned or
    // expiry times; a zero time means that event never happens. Example: created at T with
    // expiresAt T + 31 days, it still pays at T + 30 days and no longer at T + 31.
    bool active(Secs t) const {
        if (t < created)
            return false;
        if (lostAt && t >= lostAt)
            return false;
        if (returnedAt && t >= returnedAt)
            return false;
        return !(expiresAt && t >= expiresAt);
    }
};

struct Line {
    // Index into kItems; the written ConsumeItemID is item + 1.
    int item = 0;
    // Unit price in fen; num is negative on a return line, so cost and realPay are negative there
    // and subtract from the bill totals.
    qint64 price = 0;
    int num = 0;
    // Percent of cost the guest pays: 100 full price, 0 on the house.
    int rebate = 100;
    bool isReturn = false;
    qint64 returnsLine = 0; // tcxmid of a return line: the ID of the line it returns
    // Marks the line a later return line refers to; writeBills writes -1 in its tcxmid.
    bool returnedFrom = false;
    // Attendant number for service lines, empty otherwise; an empty attendant means no commission
    // is written.
    QString attendant;
    QString reason;
    qint64 cost() const { return price * num; }
    // Integer division drops any fraction of a fen: price 2500, num 1, rebate 95 gives 2375;
    // rebate 0 gives 0.
    qint64 realPay() const { return cost() * rebate / 100; }
};

struct Bill {
    QString sn;
    Secs opened = 0, settled = 0;
    // Index into m_handCards and m_handCardRoom, chosen by planBill.
    int handCard = 0;
    int guests = 1;
    int mainIndex = -1; // index of the main bill of its group in the day's list; -1 for a main bill
    // Counts the main bill plus the bills merged into it; day() stops merging at three.
    int groupSize = 1;
    QString opener, settler;
    std::vector<Line> lines;
    qint64 fee = 0, real = 0; // FeeTotal, RealFeeTotal
    // Settlement of a main bill (the group's money); merged bills keep their own totals only.
    int jzbz = 0;
    // Payment parts in fen, set only on a main bill by settle; change is stored negative, so cash
    // + change is the money the till keeps.
    qint64 payable = 0, cash = 0, change = 0, cardPaid = 0, cardLeft = 0, creditCard = 0, cheque = 0, voucher = 0;
    qint64 points = 0;
    // Percent of the group's real total that was actually charged, with two decimals; every bill
    // of the group gets the main bill's rate.
    double rate = 100;
    QString cardId, creditCardNo, note, approver;
    // These defaults stand for the no-card member (member 1, as members() numbers them); settle
    // clears them for bills settled outside payment and replaces them with the holder's on card
    // payment.
    int custId = 1;
    QString customerId = QStringLiteral("888888");
    bool invoice = false;
    bool reversed = false;
    // Time of the reversal, 5 to 30 minutes after settlement; meaningful only while reversed is
    // true.
    Secs reversedAt = 0;
    QString reverser;
    // Sum of real over the main bill and its merged bills, filled by day() before settle; it is
    // the amount the group owes before any card rebate or rounding.
    qint64 groupReal = 0;
};

struct LogRow {
    // Rows are buffered with their times and written by flushLogs in time order, because the
    // generator creates them out of order (recharges before settlements, issues before the day's
    // bills).
    Secs at;
    QString user;
    int code;
    QString description;
};
struct CardBillRow {
    Secs at;
    QString card, type, user;
    // Amount in fen, written through Money by flushLogs.
    qint64 amount;
    // sn links a row to its bill; approver fills OtherBZ and is empty unless a manager signed.
    QString description, approver, sn;
};

struct Counts {
    // Running tallies printed at the end; bills and lines include the open bills openToday adds.
    qint64 bills = 0, lines = 0, customers = 0, cards = 0, cardBills = 0, opLog = 0, handovers = 0, credits = 0,
           exchanges = 0, recharges = 0, merged = 0, reversed = 0, open = 0;
};

struct Operator {
    // id is the login ID, name the generated person name, used on handover rows and as an approver
    // name.
    QString id, name;
};

class Generator {
public:
    // Keeps references to the database and the Rng, which must outlive the generator; nothing is
    // written until run() is called.
    Generator(Database &db, Rng &rng, double scale, QDate first, QDate last)
        : m_db(db), m_rng(rng), m_scale(scale), m_first(first), m_last(last) {}

    // The only entry point; it sets the time frame, fills the fixed tables, then walks every day
    // and finishes with the open bills and the cards.
    void run();
    const Counts &counts() const { return m_counts; }
    // The last evening of the data, valid after run() has set it.
    Secs now() const { return m_now; }

private:
    void catalogue();
    void operators();
    void premises();
    void members();
    void day(qint64 dayIndex, Secs dayStart);
    void planBill(Bill &b, Secs opened);
    void settle(std::vector<Bill> &bills, int mainIdx);
    void writeBills(std::vector<Bill> &bills);
    void issueCards(Secs until);
    void cardEndings(Secs until);
    void handovers(Secs until);
    void flushLogs();
    void finish();
    void openToday();
    // Returns one of the two cashiers on duty at t, chosen by a coin flip, so two calls for the
    // same time may name different cashiers.
    QString cashierFor(Secs t);
    qint64 shiftNo(Secs t) const;
    Secs shiftEnd(qint64 shift) const;
    void log(Secs at, const QString &user, int code, const QString &text) { m_logs.push_back({at, user, code, text}); }
    void cardBill(CardBillRow row) { m_cardBills.push_back(std::move(row)); }
    // Index into m_cards of a card drawn among those issued so far, or -1 when the drawn card is
    // not active at t.
    int activeCardAt(Secs t);
    // Tops up the card until its balance covers needed, writing the CardBill row and log entry.
    void recharge(Card &c, Secs at, qint64 needed);

    Database &m_db;
    Rng &m_rng;
    double m_scale;
    QDate m_first, m_last;
    // m_start is midnight of the first day, m_now 22:30 on the last day; generated events are kept
    // at or before m_now.
    Secs m_start = 0, m_now = 0;
    Counts m_counts;

    std::vector<Operator> m_cashiers, m_managers;
    // m_itemWeights runs parallel to kItems; m_admissionItems holds the kItems indexes planBill
    // chooses admission from.
    std::vector<int> m_itemWeights, m_admissionItems;
    std::vector<QString> m_attendants;
    // Parallel vectors by hand-card index: the card's four-digit number and the room it belongs
    // to.
    std::vector<QString> m_handCards, m_handCardRoom;
    // Settlement time of the last bill placed on each hand card; planBill reads it to find a free
    // card.
    std::vector<Secs> m_handCardBusyUntil;
    std::vector<Card> m_cards; // in order of issue
    size_t m_issued = 0;       // cards issued so far (their CardBill written)
    // Indexes into m_cards of the lost and returned cards, sorted by that time; m_nextEnding is
    // the first one not yet processed.
    std::vector<size_t> m_endings;
    size_t m_nextEnding = 0;
    // One hash shared by every CardInfo row, computed once in members().
    QString m_cardPwd;

    std::vector<LogRow> m_logs;
    // Both buffers are filled during a day and emptied by flushLogs.
    std::vector<CardBillRow> m_cardBills;

    // Shift money per (shift, cashier), for the handover rows.
    struct ShiftMoney {
        qint64 cash = 0, credit = 0, free = 0, card = 0, creditCard = 0, cheque = 0, voucher = 0, charged = 0;
        qint64 bills = 0;
    };
    // Keyed by (shift number, cashier ID); handovers() erases each entry once its row is written.
    std::map<std::pair<qint64, QString>, ShiftMoney> m_shiftMoney;
    qint64 m_handedShift = -1; // shifts up to this one are handed over

    // Prepared once in run() and reused through reset() after each exec; settle and writeBills use
    // them, so they must not run before run() prepares them.
    std::unique_ptr<Statement> m_master, m_detail, m_cardBill, m_opLog, m_handover, m_credit, m_exchange;
    // Counts the detail rows writeBills writes, starting at 1; writeBills takes it as the ID the
    // next line receives when computing tcxmid.
    qint64 m_nextDetailId = 1;
};

// Two front desks per shift; the day shift runs 09:00-17:00, the night shift 17:00-09:00.
qint64 Generator::shiftNo(Secs t) const {
    // Shifts are counted from 09:00 of the first day: day shift 2k from 09:00 to 17:00, night
    // shift 2k + 1 until 09:00. Example with m_start at midnight: t = m_start + 10 h gives u = 1 h
    // and shift 0; t = m_start + 20 h gives u = 11 h and shift 1; t = m_start + 3 h gives u = -6
    // h, day -1, sod 18 h, shift -1.
    const Secs u = t - m_start - 9 * kHour;
    // Floored division, so times before 09:00 of the first day fall into day -1 rather than day 0.
    const qint64 day = u >= 0 ? u / kDay : (u - kDay + 1) / kDay;
    const Secs sod = u - day * kDay;
    return day * 2 + (sod >= 8 * kHour ? 1 : 0);
}

Secs Generator::shiftEnd(qint64 shift) const {
    // Floored halving, the inverse of shiftNo: shift 0 ends at m_start + 17 h, shift 1 at m_start
    // + 33 h (09:00 next day), shift -1 at m_start + 9 h.
    const qint64 day = shift >= 0 ? shift / 2 : (shift - 1) / 2;
    return m_start + day * kDay + 9 * kHour + (shift - day * 2 == 0 ? 8 * kHour : kDay);
}

QString Generator::cashierFor(Secs t) {
    const qint64 s = shiftNo(t);
    const size_t n = m_cashiers.size();
    // Rotates the desk pair from shift to shift over the cashiers. Example with eight cashiers and
    // shift 5: a = 15 % 8 = 7, and b = (7 + 1 + 1) % 8 = 1.
    const size_t a = static_cast<size_t>((s * 3 + s / 14) % static_cast<qint64>(n));
    const size_t b = (a + 1 + static_cast<size_t>(s % 2)) % n;
    return m_rng.chance(0.5) ? m_cashiers[a].id : m_cashiers[b].id;
}

void Generator::catalogue() {
    // Categories first; items refer to them by their two-digit code.
    Statement fl = m_db.prepare(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values(:h,:m,:b)"));
    for (const auto &c : kCategories) {
        fl.bind(QStringLiteral(":h"), QString::fromUtf8(c.code))
            .bind(QStringLiteral(":m"), QString::fromUtf8(c.name))
            .bind(QStringLiteral(":b"), c.service);
        // Each statement is bound, run and reset before the next row, which clears it for
        // rebinding; this pattern repeats for every insert.
        fl.exec();
        fl.reset();
    }
    Statement item = m_db.prepare(QStringLiteral(
        "insert into ConsumeItemInfo(ConsumeItemID,ItemFL,Description,TM,Unit,UnitPrice,ItemKCBZ,tcfs,tcjeb,ItemKSL) "
        "values(:id,:fl,:d,:tm,:u,:p,:kc,:tcfs,:tcjeb,:ksl)"));
    Statement depot = m_db.prepare(
        QStringLiteral("insert into ItemDepot(itemid,itemMC,itemTM,itemSL,itemLJSL) values(:id,:mc,:tm,:sl,:lj)"));
    for (size_t i = 0; i < kItems.size(); ++i) {
        const ItemDef &d = kItems[i];
        // Item IDs are kItems index + 1, the same mapping writeBills uses when it writes l.item +
        // 1.
        const int id = static_cast<int>(i) + 1;
        // Stock items get a 13-character barcode, "69" and an 11-digit number; item 19 gives
        // 20000000000 + 19 * 7919 = 20000150461, so "6920000150461". Items without stock carry
        // their zero-padded ID, item 7 becomes "0007".
        const QString tm = d.stock ? QStringLiteral("69%1").arg(20000000000LL + id * 7919LL)
                                   : QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0'));
        item.bind(QStringLiteral(":id"), id)
            .bind(QStringLiteral(":fl"), QString::fromUtf8(d.category))
            .bind(QStringLiteral(":d"), QString::fromUtf8(d.name))
            .bind(QStringLiteral(":tm"), tm)
            .bind(QStringLiteral(":u"), QString::fromUtf8(d.unit))
            .bind(QStringLiteral(":p"), Money::fromYuan(d.priceYuan))
            .bind(QStringLiteral(":kc"), d.stock)
            .bind(QStringLiteral(":tcfs"), d.tcfs)
            // A percent is kept in hundredths (35 % is 3500), an amount per unit in fen.
            .bind(QStringLiteral(":tcjeb"), d.tcfs == 1 ? d.tcjeb * 100 : d.tcjeb)
            .bind(QStringLiteral(":ksl"), 0);
        item.exec();
        item.reset();
        // Only stock items get a depot row, with a random quantity on hand and a random running
        // total.
        if (d.stock) {
            depot.bind(QStringLiteral(":id"), id)
                .bind(QStringLiteral(":mc"), QString::fromUtf8(d.name))
                .bind(QStringLiteral(":tm"), tm)
                .bind(QStringLiteral(":sl"), static_cast<double>(m_rng.range(20, 400)))
                .bind(QStringLiteral(":lj"), static_cast<double>(m_rng.range(5000, 90000)));
            depot.exec();
            depot.reset();
        }
        // Category 01 with weight 0 selects the admission rows; planBill indexes this list with
        // four weights, so it must hold four entries, which the first four kItems rows provide.
        if (QString::fromUtf8(d.category) == QLatin1String("01") && d.weight == 0)
            m_admissionItems.push_back(static_cast<int>(i));
        // Pushed for every kItems row, so the weights stay index-aligned with kItems for
        // Rng::weighted.
        m_itemWeights.push_back(d.weight);
    }
    // The rest of a 200-item catalogue: slow sellers that no generated bill happens to name.
    for (int id = static_cast<int>(kItems.size()) + 1; id <= kCatalogueSize; ++id) {
        // Even IDs become drinks in category 05, odd ones snacks in category 08, priced 5 + id %
        // 40 yuan: ID 46 is a drink at 11 yuan, ID 47 a snack at 12 yuan.
        const bool drink = id % 2 == 0;
        // Same barcode form as the stock items above, from a different base so the two ranges do
        // not share numbers.
        const QString tm = QStringLiteral("69%1").arg(30000000000LL + id * 7919LL);
        item.bind(QStringLiteral(":id"), id)
            .bind(QStringLiteral(":fl"), drink ? QStringLiteral("05") : QStringLiteral("08"))
            .bind(QStringLiteral(":d"), (drink ? QStringLiteral("饮品") : QStringLiteral("小食")) + QString::number(id))
            .bind(QStringLiteral(":tm"), tm)
            .bind(QStringLiteral(":u"), drink ? QStringLiteral("瓶") : QStringLiteral("份"))
            .bind(QStringLiteral(":p"), Money::fromYuan(5 + id % 40))
            .bind(QStringLiteral(":kc"), 1)
            .bind(QStringLiteral(":tcfs"), 0)
            .bind(QStringLiteral(":tcjeb"), 0)
            .bind(QStringLiteral(":ksl"), 0);
        item.exec();
        item.reset();
        depot.bind(QStringLiteral(":id"), id)
            .bind(QStringLiteral(":mc"), (drink ? QStringLiteral("饮品") : QStringLiteral("小食")) + QString::number(id))
            .bind(QStringLiteral(":tm"), tm)
            .bind(QStringLiteral(":sl"), static_cast<double>(m_rng.range(20, 400)))
            .bind(QStringLiteral(":lj"), static_cast<double>(m_rng.range(500, 9000)));
        depot.exec();
        depot.reset();
    }
    // Card type i + 1 carries its rebate percent and, in FeeTotal, its validity in days (0 for no
    // expiry).
    Statement rebate = m_db.prepare(
        QStringLiteral("insert into RebateInfo(CardType,TypeName,Rebate,FeeTotal,TypeBZ) values(:t,:n,:r,:f,:b)"));
    for (size_t i = 0; i < kCardTypes.size(); ++i) {
        const auto &t = kCardTypes[i];
        rebate.bind(QStringLiteral(":t"), static_cast<int>(i) + 1)
            .bind(QStringLiteral(":n"), QString::fromUtf8(t.name))
            .bind(QStringLiteral(":r"), t.rebate)
            .bind(QStringLiteral(":f"), t.validity)
            .bind(QStringLiteral(":b"), QString::fromUtf8(t.remark));
        rebate.exec();
        rebate.reset();
    }
    // Gifts sit outside the item catalogue (ConsumeItemID 0) and are valid from the first day
    // until a year after the last evening, so catalogue() needs m_start and m_now set first.
    Statement gift =
        m_db.prepare(QStringLiteral("insert into ZKSP(ConsumeItemID,ItemName,ItemDW,jf_num,DefItemSL,THLJSL,ksrq,jsrq) "
                                    "values(0,:n,'',:jf,:sl,:lj,:k,:j)"));
    for (size_t i = 0; i < kGifts.size(); ++i) {
        gift.bind(QStringLiteral(":n"), kGifts[i])
            .bind(QStringLiteral(":jf"), kGiftPoints[i])
            .bind(QStringLiteral(":sl"), static_cast<double>(m_rng.range(10, 200)))
            .bind(QStringLiteral(":lj"), static_cast<double>(m_rng.range(200, 2000)))
            .bind(QStringLiteral(":k"), dayText(m_start))
            .bind(QStringLiteral(":j"), dayText(m_now + 365 * kDay));
        gift.exec();
        gift.reset();
    }
    // Writes the BaseScore parameter through a plain exec.
    m_db.exec(QStringLiteral("insert into SysParameters(PName,PValue) values('BaseScore','1000')"));
}

void Generator::operators() {
    // Every generated operator signs in with qt001's password; one hash serves them all.
    Statement user = m_db.prepare(QStringLiteral(
        "insert into Users(UserID,UserName,UserType,UserPwd,UserTele) select :id,:name,:type,UserPwd,:tel "
        "from Users where UserID='qt001'"));
    Statement perm =
        m_db.prepare(QStringLiteral("insert into UserPurviews(UserID,PurviewID,QHTBZ) values(:id,:code,:q)"));
    auto add = [&](const QString &id, int type, std::vector<Operator> &into) {
        const QString name = personName(m_rng);
        user.bind(QStringLiteral(":id"), id)
            .bind(QStringLiteral(":name"), name)
            .bind(QStringLiteral(":type"), type)
            .bind(QStringLiteral(":tel"), mobile(m_rng));
        user.exec();
        user.reset();
        // Codes 1001 to 1015 with QHTBZ 1 go to every generated operator.
        for (int code = 1001; code <= 1015; ++code) {
            perm.bind(QStringLiteral(":id"), id).bind(QStringLiteral(":code"), code).bind(QStringLiteral(":q"), 1);
            perm.exec();
            perm.reset();
        }
        // Managers (type 1) also get codes 2001 to 2030 with QHTBZ 2.
        if (type == 1) {
            for (int code = 2001; code <= 2030; ++code) {
                perm.bind(QStringLiteral(":id"), id).bind(QStringLiteral(":code"), code).bind(QStringLiteral(":q"), 2);
                perm.exec();
                perm.reset();
            }
        }
        into.push_back({id, name});
    };
    // Eight cashiers qt002 to qt009; qt001 itself is not among the generated cashiers, so it never
    // appears on generated bills.
    for (int i = 2; i <= 9; ++i)
        add(QStringLiteral("qt%1").arg(i, 3, 10, QLatin1Char('0')), 0, m_cashiers);
    // Three managers jl001 to jl003; they issue some cards, approve free and returned bills and
    // reverse settlements.
    for (int i = 1; i <= 3; ++i)
        add(QStringLiteral("jl%1").arg(i, 3, 10, QLatin1Char('0')), 1, m_managers);
}

void Generator::premises() {
    Statement room = m_db.prepare(QStringLiteral("insert into K_Room(R_No,R_Name,BZ) values(:no,:name,:bz)"));
    std::vector<QString> rooms;
    auto addRooms = [&](const QString &prefix, int from, int count, const QString &kind) {
        for (int i = 0; i < count; ++i) {
            const QString no = prefix + QString::number(from + i);
            room.bind(QStringLiteral(":no"), no)
                .bind(QStringLiteral(":name"), kind)
                .bind(QStringLiteral(":bz"), QString());
            room.exec();
            room.reset();
            rooms.push_back(no);
        }
    };
    // 50 hall places, 30 private rooms and 20 treatment rooms, 100 rooms in all, in that order in
    // the rooms list.
    addRooms(QStringLiteral("A"), 101, 50, QStringLiteral("休息大厅"));
    addRooms(QStringLiteral("V"), 201, 30, QStringLiteral("VIP包房"));
    addRooms(QStringLiteral("Z"), 301, 20, QStringLiteral("足疗房"));

    // 2000 hand cards numbered 0001 to 2000.
    const int handCards = 2000;
    for (int i = 1; i <= handCards; ++i) {
        m_handCards.push_back(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')));
        // Card i sits in rooms[(i - 1) % 100], round robin: card 0001 in A101, card 0101 again in
        // A101.
        m_handCardRoom.push_back(rooms[static_cast<size_t>(i - 1) % rooms.size()]);
    }
    // Every card starts free: a busy-until of 0 lies before any opening time.
    m_handCardBusyUntil.assign(m_handCards.size(), 0);

    Statement att = m_db.prepare(
        QStringLiteral("insert into fwyxx(fwbh,fwy,xb,fwyjb,zjhm,BZ,zt,gzcs) values(:bh,:name,:xb,:jb,:zj,'',0,0)"));
    static const char *grades[] = {"初级技师", "中级技师", "高级技师"};
    // Sixty attendants numbered 101 to 160, born in a window of 9000 days from the start of 1975;
    // planBill and openToday pick service attendants from these numbers.
    for (int i = 1; i <= 60; ++i) {
        const QString no = QStringLiteral("%1").arg(100 + i);
        const Region &r = kRegions[static_cast<size_t>(m_rng.range(0, kRegions.size() - 1))];
        att.bind(QStringLiteral(":bh"), no)
            .bind(QStringLiteral(":name"), personName(m_rng))
            .bind(QStringLiteral(":xb"), m_rng.chance(0.6) ? QStringLiteral("男") : QStringLiteral("女"))
            .bind(QStringLiteral(":jb"), QString::fromUtf8(grades[m_rng.range(0, 2)]))
            .bind(QStringLiteral(":zj"), idNumber(m_rng, r, QDate(1975, 1, 1).addDays(m_rng.range(0, 9000))));
        att.exec();
        att.reset();
        m_attendants.push_back(no);
    }
}

// Members and their cards: each member holds one card, issued over the three years (some
// before them). The card's whole life is decided here; the days write its movements.
void Generator::members() {
    // At least 50 members whatever the scale; scale 0.5 gives 25000.
    const int n = std::max(50, static_cast<int>(std::lround(50000 * m_scale)));
    std::vector<Secs> created(static_cast<size_t>(n));
    const Secs span = m_now - m_start;
    for (auto &t : created) {
        // A sixth of the cards were issued in the year before; the rest over the years, a little
        // more often as the centre becomes known.
        if (m_rng.chance(0.16))
            t = m_start - m_rng.range(1, 365 * kDay);
        else
            t = m_start + static_cast<Secs>(std::sqrt(m_rng.unit()) * static_cast<double>(span - kHour));
        // Snaps to midnight and adds a time between 10:00 and 22:00, so a card issued on the last
        // day still lies before 22:30.
        t = t / kDay * kDay + m_rng.range(10 * kHour, 22 * kHour);
    }
    // Sorted so that card order, and with it card numbers, follow issue time; issueCards stops at
    // the first card not yet created on this order.
    std::sort(created.begin(), created.end());

    Statement cust = m_db.prepare(QStringLiteral(
        "insert into CustomerInfo(CustID,CustomerName,CustomerID,Sex,BirthDay,Company,Business,Addr,PostalCode,"
        "Telephone,Mobile,E_Mail,KHAH,BZ,CustLX,FSBZ) values(:id,:name,:cid,:sex,:bd,:co,:job,:addr,:pc,:tel,:mob,"
        ":mail,:ah,:bz,0,1)"));
    std::vector<int> typeWeights;
    for (const auto &t : kCardTypes)
        typeWeights.push_back(t.weight);
    static const int paidIn[] = {200, 500, 1000, 1000, 2000, 3000, 5000, 10000};
    // All customer rows go into one transaction; the cards themselves are only written by
    // finish().
    Transaction tx(m_db);
    m_cards.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Card c;
        c.custId = i + 2; // 1 is the no-card member
        const Region &r = kRegions[static_cast<size_t>(m_rng.range(0, kRegions.size() - 1))];
        const QDate birth = QDate(1950, 1, 1).addDays(m_rng.range(0, 19700));
        const bool male = m_rng.chance(0.72);
        const QString name = personName(m_rng);
        c.customerId = idNumber(m_rng, r, birth);
        const QString mob = mobile(m_rng);
        cust.bind(QStringLiteral(":id"), c.custId)
            .bind(QStringLiteral(":name"), name)
            .bind(QStringLiteral(":cid"), c.customerId)
            .bind(QStringLiteral(":sex"), male ? QStringLiteral("男") : QStringLiteral("女"))
            .bind(QStringLiteral(":bd"), birth.toString(QStringLiteral("yyyy-MM-dd")))
            .bind(QStringLiteral(":co"), m_rng.pick(kCompanies))
            .bind(QStringLiteral(":job"), m_rng.pick(kJobs))
            .bind(QStringLiteral(":addr"), QString::fromUtf8(r.place) + m_rng.pick(kRoads) +
                                               QString::number(m_rng.range(1, 999)) + QStringLiteral("号"))
            .bind(QStringLiteral(":pc"), QString::fromLatin1(r.postal))
            .bind(QStringLiteral(":tel"),
                  m_rng.chance(0.2)
                      ? QStringLiteral("0%1-%2").arg(m_rng.range(10, 999)).arg(m_rng.range(2000000, 89999999))
                      : QString())
            .bind(QStringLiteral(":mob"), mob)
            .bind(QStringLiteral(":mail"), m_rng.chance(0.3) ? mob + QStringLiteral("@163.com") : QString())
            .bind(QStringLiteral(":ah"), m_rng.pick(kHobbies))
            .bind(QStringLiteral(":bz"), QString());
        cust.exec();
        cust.reset();
        ++m_counts.customers;

        // Numbers follow the sorted order, so a later card always has a higher number.
        c.id = QString::number(60010001LL + i);
        // Weighted by kCardTypes weights: 35 of every 100 cards are of the first type.
        c.type = m_rng.weighted(typeWeights);
        c.created = created[static_cast<size_t>(i)];
        const int validity = kCardTypes[static_cast<size_t>(c.type)].validity;
        if (validity > 0)
            c.expiresAt = c.created + (validity + 1) * kDay; // whole days past the validity
        // Window in which a loss or a return may fall: up to expiry, or up to a day past m_now for
        // cards that do not expire; a time past m_now is dropped below.
        const Secs life = (c.expiresAt ? c.expiresAt : m_now + kDay) - c.created;
        // 2 % are lost, and 3 % of the rest returned, so a card is never both lost and returned.
        if (m_rng.chance(0.02))
            c.lostAt = c.created + static_cast<Secs>(m_rng.unit() * static_cast<double>(life));
        else if (m_rng.chance(0.03))
            c.returnedAt = c.created + static_cast<Secs>(m_rng.unit() * static_cast<double>(life));
        if (c.lostAt > m_now)
            c.lostAt = 0;
        if (c.returnedAt > m_now)
            c.returnedAt = 0;
        // 1000 appears twice in the table, so it is drawn twice as often as the other amounts.
        c.paidIn = Money::fromYuan(paidIn[m_rng.range(0, 7)]).fen();
        c.balance = c.paidIn;
        // Example: 5000 yuan is 500000 fen, 500000 / 10000 = 50, times 10 gives 500 points.
        c.bonus = c.paidIn / 10000 * 10; // ten points per hundred yuan paid in
        c.score = c.totalScore = c.bonus;
        // 70 % of cards are issued by a cashier, the rest by a manager.
        const auto &pool = m_rng.chance(0.7) ? m_cashiers : m_managers;
        c.issuer = m_rng.pick(pool).id;
        m_cards.push_back(c);
        // Only cards with an ending go into m_endings; cardEndings walks them in time order after
        // the sort below.
        if (c.lostAt || c.returnedAt)
            m_endings.push_back(static_cast<size_t>(i));
    }
    tx.commit();
    std::sort(m_endings.begin(), m_endings.end(), [this](size_t a, size_t b) {
        const Card &x = m_cards[a], &y = m_cards[b];
        // Each card is sorted by whichever of its two times is set, since a card never has both.
        return (x.lostAt ? x.lostAt : x.returnedAt) < (y.lostAt ? y.lostAt : y.returnedAt);
    });
    m_cardPwd = passwords::hash(QStringLiteral("123456"));
}

void Generator::issueCards(Secs until) {
    // Writes the opening CardBill row and log entry of every card created before until, in issue
    // order; m_issued also limits which cards activeCardAt can draw.
    while (m_issued < m_cards.size() && m_cards[m_issued].created < until) {
        const Card &c = m_cards[m_issued];
        cardBill({c.created, c.id, QStringLiteral("开户"), c.issuer, c.paidIn,
                  QStringLiteral("开户时赠送积分") + QString::number(c.bonus), QString(), QString()});
        log(c.created, c.issuer, 2002, QStringLiteral("会员发卡。卡号[%1]，金额[%2]").arg(c.id, yuanText(c.paidIn)));
        ++m_issued;
    }
}

void Generator::cardEndings(Secs until) {
    // Processes endings due before until in time order and stops at the first later one; a lost
    // card only advances the cursor, since Card::active already keeps it from paying.
    while (m_nextEnding < m_endings.size()) {
        Card &c = m_cards[m_endings[m_nextEnding]];
        const Secs at = c.lostAt ? c.lostAt : c.returnedAt;
        if (at >= until)
            break;
        if (c.returnedAt) {
            // A return pays out the whole balance, signed by a random manager, and resets the
            // card's spending to zero.
            cardBill({at, c.id, QStringLiteral("退卡"), m_rng.pick(m_managers).id, c.balance,
                      QStringLiteral("会员退卡。退还余额[%1]元").arg(yuanText(c.balance)), QString(), QString()});
            c.balance = 0;
            c.spent = 0;
            c.returned = true;
        }
        ++m_nextEnding;
    }
}

// A card in use at t, or -1 (the guest then pays another way).
int Generator::activeCardAt(Secs t) {
    // Before any card is issued every guest pays another way.
    if (m_issued == 0)
        return -1;
    // Recent members come more often than those of years ago.
    const double u = 1.0 - std::pow(m_rng.unit(), 1.6);
    // u reaches 1 when unit() is 0, which would index one past the last issued card; the min
    // clamps it.
    const size_t i = std::min(m_issued - 1, static_cast<size_t>(u * static_cast<double>(m_issued)));
    // An inactive card is not redrawn; the bill then pays another way.
    return m_cards[i].active(t) ? static_cast<int>(i) : -1;
}

void Generator::recharge(Card &c, Secs at, qint64 needed) {
    static const int amounts[] = {500, 1000, 1000, 2000, 3000, 5000};
    qint64 amount = 0;
    // Adds random amounts until balance plus amount covers needed. Example: balance 3000 fen and
    // needed 12300 fen: one draw of 500 yuan, 50000 fen, already covers it.
    while (c.balance + amount < needed)
        amount += Money::fromYuan(amounts[m_rng.range(0, 5)]).fen();
    c.balance += amount;
    // The cashier on duty at the recharge time signs it; in 30 % of recharges a manager's name
    // goes into OtherBZ.
    const QString op = cashierFor(at);
    cardBill({at, c.id, QStringLiteral("充值"), op, amount,
              QStringLiteral("客户充值") + yuanText(amount) + QStringLiteral("元"),
              m_rng.chance(0.3) ? m_rng.pick(m_managers).name : QString(), QString()});
    log(at, op, 2003, QStringLiteral("会员卡充值。卡号[%1]，金额[%2]").arg(c.id, yuanText(amount)));
    ++m_counts.recharges;
}

void Generator::planBill(Bill &b, Secs opened) {
    b.opened = opened;
    // 1 to 4 guests with weights 45, 30, 15, 10.
    b.guests = 1 + m_rng.weighted({45, 30, 15, 10});
    // Stays last 80 to 320 minutes; the bill is settled at this time unless a merge pushes it
    // later.
    b.settled = opened + m_rng.range(80, 320) * 60;
    // A free hand card: most of the time the first one drawn is.
    for (int tries = 0; tries < 12; ++tries) {
        // Up to twelve draws, stopping at the first card free at the opening time; after twelve
        // busy draws the last one drawn is used.
        b.handCard = static_cast<int>(m_rng.range(0, static_cast<qint64>(m_handCards.size()) - 1));
        if (m_handCardBusyUntil[static_cast<size_t>(b.handCard)] <= opened)
            break;
    }
    // Marks the card busy until the planned settlement, for later bills of the same day.
    m_handCardBusyUntil[static_cast<size_t>(b.handCard)] = b.settled;
    b.opener = cashierFor(opened);

    // Admission for each guest, then what they ordered.
    Line admission;
    // The four weights match the four admission entries in m_admissionItems; one admission line
    // covers every guest through num.
    admission.item = m_admissionItems[static_cast<size_t>(m_rng.weighted({48, 30, 4, 18}))];
    admission.price = Money::fromYuan(kItems[static_cast<size_t>(admission.item)].priceYuan).fen();
    admission.num = b.guests;
    b.lines.push_back(admission);
    // 0 to 14 further lines, drawn by item weight, so zero-weight rows never appear here.
    const int extra = static_cast<int>(m_rng.range(0, 14));
    for (int i = 0; i < extra; ++i) {
        Line l;
        l.item = m_rng.weighted(m_itemWeights);
        const ItemDef &d = kItems[static_cast<size_t>(l.item)];
        l.price = Money::fromYuan(d.priceYuan).fen();
        // A line of an item with a commission mode is a service: 1 unit (2 in 15 % of cases) with
        // an attendant; others order 1 to 4 units.
        const bool service = d.tcfs != 0;
        l.num = service ? 1 + (m_rng.chance(0.15) ? 1 : 0) : static_cast<int>(1 + m_rng.weighted({60, 25, 10, 5}));
        if (service)
            l.attendant = m_rng.pick(m_attendants);
        if (m_rng.chance(0.02))
            l.rebate = 0; // on the house
        b.lines.push_back(l);
        // A return is only made if a slot is left in extra, and ++i uses that slot, so a bill
        // never holds more than extra + 1 lines.
        if (m_rng.chance(0.01) && i + 1 < extra) {
            // Sent back: a return line for part or all of it.
            b.lines.back().returnedFrom = true;
            Line r = l;
            r.isReturn = true;
            // Returns between one unit and all units of the original, as a negative count.
            r.num = -static_cast<int>(m_rng.range(1, l.num));
            // At this point b.lines.size() is the original line's index + 1: an original at index
            // 3 gives -4, which writeBills turns into firstId + 3.
            r.returnsLine = -static_cast<qint64>(b.lines.size()); // resolved to an ID when written
            static const char *reasons[] = {"上错了", "客人不要了", "重复点单", "等太久"};
            r.reason = QStringLiteral("退单原因：") + QString::fromUtf8(reasons[m_rng.range(0, 3)]);
            b.lines.push_back(r);
            ++i;
        }
    }
    // Totals include return lines, whose negative cost and real pay subtract.
    for (const Line &l : b.lines) {
        b.fee += l.cost();
        b.real += l.realPay();
    }
}

// The main bill's money: how the group was paid, and the card's movements.
void Generator::settle(std::vector<Bill> &bills, int mainIdx) {
    Bill &b = bills[static_cast<size_t>(mainIdx)];
    // The group's real total, filled by day() before this call; it is the base for every payment
    // below.
    const qint64 group = b.groupReal;
    b.settler = cashierFor(b.settled);
    // One draw chooses the kind: below 0.010 credit to a unit (jzbz 2), below 0.015 a returned
    // bill (3), below 0.027 free (4), otherwise paid (1).
    const double kind = m_rng.unit();
    if (kind < 0.010) {
        b.jzbz = 2;
        b.note = QStringLiteral("单位挂账");
    } else if (kind < 0.015) {
        b.jzbz = 3;
        b.note = QStringLiteral("客人投诉退单");
    } else if (kind < 0.027) {
        b.jzbz = 4;
        b.note = QStringLiteral("老客户免单");
    } else {
        b.jzbz = 1;
    }
    if (b.jzbz != 1) {
        // Settled outside the payment window: no paying customer is written.
        b.custId = 0;
        b.customerId.clear();
        b.payable = group;
        b.rate = 100;
        // Returned and free bills carry a manager as approver; credit bills do not.
        if (b.jzbz != 2)
            b.approver = m_rng.pick(m_managers).id;
        const QString word = b.jzbz == 2   ? QStringLiteral("顾客挂账")
                             : b.jzbz == 3 ? QStringLiteral("顾客退单")
                                           : QStringLiteral("顾客免单");
        QString text;
        if (b.jzbz == 2) {
            text = QStringLiteral("顾客挂账。开单时间：[%1]，顾客姓名[%2]，挂账说明：[%3]")
                       .arg(stamp(b.opened), personName(m_rng), b.note);
            // A credit bill also writes a KHGZXX row for the whole group total, under a freshly
            // generated name.
            m_credit->bind(QStringLiteral(":sn"), b.sn)
                .bind(QStringLiteral(":kh"), personName(m_rng))
                .bind(QStringLiteral(":je"), Money::fromFen(group))
                .bind(QStringLiteral(":t"), stamp(b.settled))
                .bind(QStringLiteral(":op"), b.settler)
                .bind(QStringLiteral(":sm"), b.note);
            m_credit->exec();
            m_credit->reset();
            ++m_counts.credits;
        } else {
            text = (b.jzbz == 3 ? QStringLiteral("顾客退单。开单时间：[%1]，主管验证[%2]，退单说明：[%3]")
                                : QStringLiteral("顾客免费结账。开单时间：[%1]，主管验证[%2]，免单说明：[%3]"))
                       .arg(stamp(b.opened), b.approver, b.note);
        }
        // For these kinds the CardBill card column holds the kind word rather than a card number.
        cardBill({b.settled, word, QStringLiteral("消费"), b.settler, group, text, QString(), b.sn});
        // Log code 1003 for credit, 1009 for a returned bill, 1008 for a free one.
        log(b.settled, b.settler, b.jzbz == 2 ? 1003 : b.jzbz == 3 ? 1009 : 1008, text);
        return;
    }

    // One draw decides the payment: below 0.26 a card is tried, then credit card below 0.41,
    // cheque below 0.43, voucher and cash below 0.47, cash alone above.
    const double how = m_rng.unit();
    int card = -1;
    // A failed card draw leaves how below 0.26, which falls into the credit-card branch below.
    if (how < 0.26)
        card = activeCardAt(b.settled);
    if (card >= 0) {
        Card &c = m_cards[static_cast<size_t>(card)];
        const int rebate = kCardTypes[static_cast<size_t>(c.type)].rebate;
        // The card type's rebate applies to the group total: 10000 fen at rebate 88 gives 8800.
        b.payable = Money::fromFen(group).percent(rebate).fen();
        if (m_rng.chance(0.5))
            b.payable = b.payable / 100 * 100; // 抹零: the fen are let go
        // A short balance is topped up one to ten minutes before settlement, so the card never
        // goes below zero.
        if (c.balance < b.payable)
            recharge(c, b.settled - m_rng.range(60, 600), b.payable);
        c.balance -= b.payable;
        c.spent += b.payable;
        // Example: 12300 fen gives 12 points.
        b.points = b.payable / 1000; // one point per ten yuan
        c.score += b.points;
        c.totalScore += b.points;
        b.cardPaid = b.payable;
        b.cardLeft = c.balance;
        b.cardId = c.id;
        b.custId = c.custId;
        b.customerId = c.customerId;
        // Now and then the points buy a gift.
        if (c.score >= 300 && m_rng.chance(0.03)) {
            const int g = static_cast<int>(m_rng.range(0, static_cast<qint64>(kGifts.size()) - 1));
            const int qty = 1;
            const int pts = kGiftPoints[g] * qty;
            if (c.score >= pts) {
                c.score -= pts;
                m_exchange->bind(QStringLiteral(":kh"), c.id)
                    .bind(QStringLiteral(":n"), kGifts[static_cast<size_t>(g)])
                    .bind(QStringLiteral(":sl"), static_cast<double>(qty))
                    .bind(QStringLiteral(":dw"), kGiftPoints[g])
                    .bind(QStringLiteral(":jf"), pts)
                    .bind(QStringLiteral(":left"), c.score)
                    .bind(QStringLiteral(":t"), stamp(b.settled + 120))
                    .bind(QStringLiteral(":op"), b.settler);
                m_exchange->exec();
                m_exchange->reset();
                ++m_counts.exchanges;
            }
        }
    } else {
        // Without a card the full group total is due, rounded down to whole yuan in 60 % of bills.
        b.payable = group;
        if (m_rng.chance(0.6))
            b.payable = b.payable / 100 * 100;
        if (how < 0.41) {
            b.creditCard = b.payable;
            b.creditCardNo =
                QStringLiteral("6222%1%2").arg(m_rng.range(10000000, 99999999)).arg(m_rng.range(1000, 9999));
        } else if (how < 0.43) {
            b.cheque = b.payable;
        } else {
            qint64 rest = b.payable;
            if (how < 0.47) {
                // A 50 or 100 yuan voucher, never more than what is due.
                b.voucher = std::min(rest, Money::fromYuan(m_rng.chance(0.5) ? 50 : 100).fen());
                rest -= b.voucher;
            }
            // Cash handed over in whole notes, the change given back.
            const qint64 note = Money::fromYuan(m_rng.chance(0.5) ? 100 : 50).fen();
            // Cash is rounded up to whole notes: rest 12345 fen with 100-yuan notes gives (12345 +
            // 9999) / 10000 * 10000 = 20000, and change = -(20000 - 12345) = -7655.
            b.cash = rest == 0 ? 0 : (rest + note - 1) / note * note;
            b.change = -(b.cash - rest);
        }
    }
    // Percent of the group total charged, to two decimals: payable 8800 of group 10000 gives
    // round(8800 * 10000 / 10000) / 100 = 88.0; an empty group keeps 100.
    b.rate = group ? std::round(static_cast<double>(b.payable) * 10000.0 / static_cast<double>(group)) / 100.0 : 100.0;
    // 5 % of paid bills ask for an invoice.
    b.invoice = m_rng.chance(0.05);
    QString text;
    if (card >= 0)
        text = QStringLiteral("客户持卡消费。卡内支付：[%1]元，现金：[%2]元，代金券：[%3]元，支票：[%4]元，信用卡：[%5]"
                              "元，找零:[%6]元，积分：[%7]")
                   .arg(yuanText(b.cardPaid), yuanText(b.cash), yuanText(b.voucher), yuanText(b.cheque),
                        yuanText(b.creditCard), yuanText(-b.change))
                   .arg(b.points);
    else
        text = QStringLiteral("客户现金消费。现金：[%1]元，代金券：[%2]元，支票：[%3]元，信用卡：[%4]元，找零:[%5]元")
                   .arg(yuanText(b.cash), yuanText(b.voucher), yuanText(b.cheque), yuanText(b.creditCard),
                        yuanText(-b.change));
    // Card payments log under the card number, others under a fixed word; the amount is what was
    // charged, not the group total.
    cardBill({b.settled, card >= 0 ? b.cardId : QStringLiteral("现金消费"), QStringLiteral("消费"), b.settler,
              b.payable, text, QString(), b.sn});
    log(b.settled, b.settler, 1003, text);

    // A few settlements are reversed the same evening.
    if (m_rng.chance(0.002) && b.settled + 1800 < m_now) {
        b.reversed = true;
        b.reversedAt = b.settled + m_rng.range(300, 1800);
        b.reverser = m_rng.pick(m_managers).id;
        if (card >= 0) {
            Card &c = m_cards[static_cast<size_t>(card)];
            // Undoes the card side: balance and spending return, and the points come off the score
            // without taking it below zero.
            c.balance += b.cardPaid;
            c.spent -= b.cardPaid;
            c.score -= std::min(c.score, b.points);
            c.totalScore -= b.points;
        }
        // The text names the group's real total, while the CardBill amount is what was charged.
        const QString amount = Money::fromFen(group).toPlainString();
        cardBill({b.reversedAt, b.cardId, QStringLiteral("冲账"), b.reverser, b.payable,
                  QStringLiteral("冲销消费记录.实收总金额[%1].本次冲销金额[%1]").arg(amount), QString(), b.sn});
        log(b.reversedAt, b.reverser, 1013, QStringLiteral("冲销错误消费。账单号[%1]").arg(b.sn));
        ++m_counts.reversed;
    }
}

void Generator::day(qint64 dayIndex, Secs dayStart) {
    int y;
    unsigned mo, d;
    civilFromDays(dayStart / kDay, y, mo, d);
    // dayOfWeek runs 1 (Monday) to 7, so index 0 of byWeekday is never read.
    const int weekday = QDate(y, static_cast<int>(mo), static_cast<int>(d)).dayOfWeek(); // 1 Monday
    static const double byWeekday[] = {0, 0.85, 0.85, 0.85, 0.85, 1.15, 1.35, 1.25};
    const int doy = QDate(y, static_cast<int>(mo), static_cast<int>(d)).dayOfYear();
    // Peaks at day 15 of the year with 1.2 and falls to 0.8 half a year later.
    const double season = 1.0 + 0.2 * std::cos(2.0 * std::numbers::pi * (doy - 15) / 365.0); // winter is busier
    // Rises in a straight line from 0.9 on the first day to 1.1 on the last.
    const double growth = 0.9 + 0.2 * static_cast<double>(dayIndex) / std::max<qint64>(1, (m_now - m_start) / kDay);
    // Example at scale 1 on a Saturday at day 15 near the end: 975 * 1.35 * 1.2 * 1.1 is about
    // 1737 bills expected.
    const double mean = 975.0 * m_scale * byWeekday[weekday] * season * growth;
    // The day's count varies by up to 10 % either way and is at least one.
    const int n = std::max(1, static_cast<int>(std::lround(mean * (0.9 + 0.2 * m_rng.unit()))));

    // Cards issued or ended before this day are settled first, so the day's bills see the current
    // card states.
    issueCards(dayStart);
    cardEndings(dayStart);

    // Opening times: from ten in the morning, busiest in the evening.
    static const std::vector<int> byHour{3, 4, 5, 6, 7, 7, 7, 8, 9, 11, 12, 11, 8, 4};
    std::vector<Secs> opens;
    opens.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Opening hour 10 + weighted index over 14 weights, 10:00 to 23:00, with a random minute
        // and second.
        const Secs t = dayStart + (10 + m_rng.weighted(byHour)) * kHour + m_rng.range(0, kHour - 1);
        // Only on the last day can a time pass 22:30; those openings are dropped.
        if (t < m_now)
            opens.push_back(t);
    }
    // Sorted so that bill serials follow opening order.
    std::sort(opens.begin(), opens.end());

    std::vector<Bill> bills(opens.size());
    const QString head = billDay(dayStart);
    std::vector<int> recentMains;
    for (size_t i = 0; i < opens.size(); ++i) {
        Bill &b = bills[i];
        // Serial i + 1, four digits: the first bill of the day ends in 0001.
        b.sn = head + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        planBill(b, opens[i]);
        // Friends who came in together settle on one bill now and then.
        while (!recentMains.empty() && bills[static_cast<size_t>(recentMains.front())].opened < b.opened - 1800)
            recentMains.erase(recentMains.begin());
        // 8.5 % of bills join a random recent main bill, up to three bills per group; the group
        // settles at least an hour after its newest member opened.
        if (!recentMains.empty() && m_rng.chance(0.085)) {
            const int m = recentMains[static_cast<size_t>(m_rng.range(0, static_cast<qint64>(recentMains.size()) - 1))];
            Bill &main = bills[static_cast<size_t>(m)];
            if (main.groupSize < 3) {
                b.mainIndex = m;
                ++main.groupSize;
                main.settled = std::max(main.settled, b.opened + 3600);
                ++m_counts.merged;
                // A merged bill never becomes a merge target itself.
                continue;
            }
        }
        recentMains.push_back(static_cast<int>(i));
    }
    // Runs after all merges, because a later merge can still push the main bill's settlement time:
    // every bill takes its main's time and adds its real total to the group.
    for (size_t i = 0; i < bills.size(); ++i) {
        Bill &b = bills[i];
        Bill &main = b.mainIndex >= 0 ? bills[static_cast<size_t>(b.mainIndex)] : b;
        b.settled = main.settled;
        main.groupReal += b.real;
        log(b.opened, b.opener, 1001,
            QStringLiteral("客户开单。手牌号[%1]，房间号[%2]，开单备注[]")
                .arg(m_handCards[static_cast<size_t>(b.handCard)], m_handCardRoom[static_cast<size_t>(b.handCard)]));
    }
    // Only main bills due by m_now are settled; later ones stay open with jzbz 0, and so do their
    // merged bills.
    for (size_t i = 0; i < bills.size(); ++i) {
        Bill &b = bills[i];
        if (b.mainIndex < 0 && b.settled <= m_now)
            settle(bills, static_cast<int>(i));
    }
    // Bills go out after settle, since writeBills needs the payments and the card states settle
    // has set.
    writeBills(bills);
    // Hands over every shift that ended by the end of this day.
    handovers(dayStart + kDay);
}

void Generator::writeBills(std::vector<Bill> &bills) {
    const QString empty;
    for (size_t i = 0; i < bills.size(); ++i) {
        Bill &b = bills[i];
        const Bill &main = b.mainIndex >= 0 ? bills[static_cast<size_t>(b.mainIndex)] : b;
        // A bill counts as settled only through its main bill; the jzbz check excludes main bills
        // settle never ran on.
        const bool settled = main.settled <= m_now && main.jzbz != 0;
        // Open bills get 0, merged bills 9, main bills their own kind.
        const int jzbz = !settled ? 0 : b.mainIndex >= 0 ? 9 : b.jzbz;
        const bool isMain = b.mainIndex < 0;
        // The group's rate applies to every bill of the group.
        const qint64 zdzhje = settled && main.groupReal ? b.real * main.payable / main.groupReal : b.real;
        // Marks the bill as handed over only if the shift of its settlement has ended by m_now.
        const bool handedOver = settled && shiftEnd(shiftNo(main.settled)) <= m_now;
        Statement &s = *m_master;
        // Open bills carry zero fees; their payment fields are zero too, since settle never ran on
        // them.
        s.bind(QStringLiteral(":sn"), b.sn)
            .bind(QStringLiteral(":cust"), settled && isMain ? b.custId : 0)
            .bind(QStringLiteral(":custid"), settled && isMain ? b.customerId : empty)
            .bind(QStringLiteral(":card"), settled && isMain ? b.cardId : empty)
            .bind(QStringLiteral(":rh"), m_handCardRoom[static_cast<size_t>(b.handCard)])
            .bind(QStringLiteral(":sph"), m_handCards[static_cast<size_t>(b.handCard)])
            .bind(QStringLiteral(":ct"), stamp(b.opened))
            .bind(QStringLiteral(":uid"), b.opener)
            .bind(QStringLiteral(":fee"), Money::fromFen(settled ? b.fee : 0))
            .bind(QStringLiteral(":real"), Money::fromFen(settled ? b.real : 0))
            .bind(QStringLiteral(":xfzl"), settled ? main.rate : 100.0)
            .bind(QStringLiteral(":zdzhje"), Money::fromFen(settled ? zdzhje : 0))
            .bind(QStringLiteral(":sjxf"), Money::fromFen(settled && isMain ? b.payable : 0))
            .bind(QStringLiteral(":jzbz"), jzbz)
            .bind(QStringLiteral(":jzsj"), settled ? QVariant(stamp(main.settled)) : QVariant())
            .bind(QStringLiteral(":jzr"), settled ? main.settler : empty)
            .bind(QStringLiteral(":cash"), Money::fromFen(isMain ? b.cash : 0))
            .bind(QStringLiteral(":zl"), Money::fromFen(isMain ? b.change : 0))
            .bind(QStringLiteral(":hyk"), Money::fromFen(isMain ? b.cardPaid : 0))
            .bind(QStringLiteral(":kye"), Money::fromFen(isMain ? b.cardLeft : 0))
            .bind(QStringLiteral(":xyk"), Money::fromFen(isMain ? b.creditCard : 0))
            .bind(QStringLiteral(":xykh"), isMain ? b.creditCardNo : empty)
            .bind(QStringLiteral(":zp"), Money::fromFen(isMain ? b.cheque : 0))
            .bind(QStringLiteral(":djq"), Money::fromFen(isMain ? b.voucher : 0))
            .bind(QStringLiteral(":jf"), isMain ? b.points : 0)
            .bind(QStringLiteral(":fp"), isMain && b.invoice ? 1 : 0)
            .bind(QStringLiteral(":ysr"), isMain ? b.approver : empty)
            .bind(QStringLiteral(":jzsm"), isMain ? b.note : empty)
            .bind(QStringLiteral(":jjb"), handedOver ? 1 : 0)
            .bind(QStringLiteral(":jzdh"), isMain ? b.sn : main.sn)
            .bind(QStringLiteral(":cancel"), isMain && b.reversed ? 1 : 0)
            .bind(QStringLiteral(":czsj"), isMain && b.reversed ? QVariant(stampMinutes(b.reversedAt)) : QVariant())
            .bind(QStringLiteral(":czr"), isMain && b.reversed ? b.reverser : empty);
        s.exec();
        s.reset();
        ++m_counts.bills;
        // Open bills here are the last evening's; openToday adds more later.
        if (!settled)
            ++m_counts.open;

        // Money per cashier and shift, for the handover rows.
        if (settled && isMain) {
            // Money is booked to the shift and cashier of the settlement; each main bill counts
            // once.
            ShiftMoney &sm = m_shiftMoney[{shiftNo(b.settled), b.settler}];
            ++sm.bills;
            if (b.jzbz == 1) {
                // cash plus the negative change is what the till keeps.
                sm.cash += b.cash + b.change;
                sm.card += b.cardPaid;
                sm.creditCard += b.creditCard;
                sm.cheque += b.cheque;
                sm.voucher += b.voucher;
            } else if (b.jzbz == 2) {
                sm.charged += b.payable;
            } else if (b.jzbz == 4) {
                sm.free += b.payable;
            }
        }

        // Detail IDs of this bill start here; return lines refer to their original through it.
        const qint64 firstId = m_nextDetailId;
        Statement &d = *m_detail;
        for (const Line &l : b.lines) {
            const ItemDef &item = kItems[static_cast<size_t>(l.item)];
            qint64 tcje = 0;
            // Commission only for lines with an attendant: percent of the real pay for tcfs 1
            // (9800 at 35 gives 3430 fen), or fen per unit for tcfs 2 (1000 times 2 units gives
            // 2000).
            if (!l.attendant.isEmpty())
                tcje = item.tcfs == 1 ? l.realPay() * item.tcjeb / 100 : static_cast<qint64>(item.tcjeb) * l.num;
            const qint64 tcxmid = l.isReturn ? firstId + (-l.returnsLine) - 1 : l.returnedFrom ? -1 : 0;
            d.bind(QStringLiteral(":sn"), b.sn)
                .bind(QStringLiteral(":item"), l.item + 1)
                .bind(QStringLiteral(":name"), QString::fromUtf8(item.name))
                .bind(QStringLiteral(":unit"), QString::fromUtf8(item.unit))
                .bind(QStringLiteral(":fl"), QString::fromUtf8(item.category))
                .bind(QStringLiteral(":price"), Money::fromFen(l.price))
                .bind(QStringLiteral(":num"), l.num)
                .bind(QStringLiteral(":cost"), Money::fromFen(l.cost()))
                .bind(QStringLiteral(":rebate"), l.rebate)
                .bind(QStringLiteral(":pay"), Money::fromFen(l.realPay()))
                .bind(QStringLiteral(":xd"), settled || l.isReturn || m_rng.chance(0.8) ? 1 : 0)
                .bind(QStringLiteral(":print"), item.tcfs == 0 || l.isReturn ? 1 : 0)
                .bind(QStringLiteral(":flag"), l.isReturn ? 1 : 0)
                .bind(QStringLiteral(":sm"), l.reason)
                .bind(QStringLiteral(":fw"), l.attendant)
                .bind(QStringLiteral(":tcje"), Money::fromFen(tcje))
                .bind(QStringLiteral(":tcb"), l.attendant.isEmpty() ? 0 : item.tcfs)
                .bind(QStringLiteral(":tcx"), tcxmid);
            d.exec();
            d.reset();
            ++m_nextDetailId;
            ++m_counts.lines;
        }
    }
}

// Each cashier hands over at the end of the shift: the shift's money by kind.
void Generator::handovers(Secs until) {
    for (;;) {
        // Walks shift by shift from the last one handed over and stops at the first one not yet
        // ended by until or by m_now; a night shift ending at 09:00 waits for the next day's call.
        const qint64 next = m_handedShift + 1;
        const Secs end = shiftEnd(next);
        if (end > until || end > m_now)
            break;
        for (const Operator &op : m_cashiers) {
            const auto it = m_shiftMoney.find({next, op.id});
            // Only cashiers who settled at least one bill in the shift hand over.
            if (it == m_shiftMoney.end())
                continue;
            const ShiftMoney &sm = it->second;
            // Every handover starts from a float of 500 yuan; the row's total is the float plus
            // the shift's cash.
            const qint64 floatIn = Money::fromYuan(500).fen();
            const qint64 total = floatIn + sm.cash;
            // The handover happens 1 to 15 minutes after the shift ends, followed 30 s later by a
            // logout entry.
            const Secs at = end + m_rng.range(60, 900);
            Statement &h = *m_handover;
            h.bind(QStringLiteral(":id"), op.id)
                .bind(QStringLiteral(":name"), op.name)
                .bind(QStringLiteral(":t"), stamp(at))
                .bind(QStringLiteral(":cje"), Money::fromFen(total))
                .bind(QStringLiteral(":qbye"), Money::fromFen(floatIn))
                .bind(QStringLiteral(":xj"), Money::fromFen(sm.cash))
                .bind(QStringLiteral(":gz"), Money::fromFen(sm.charged))
                .bind(QStringLiteral(":md"), Money::fromFen(sm.free))
                .bind(QStringLiteral(":k"), Money::fromFen(sm.card))
                .bind(QStringLiteral(":xyk"), Money::fromFen(sm.creditCard))
                .bind(QStringLiteral(":zp"), Money::fromFen(sm.cheque))
                .bind(QStringLiteral(":djq"), Money::fromFen(sm.voucher))
                .bind(QStringLiteral(":qt"), Money::fromFen(0))
                .bind(QStringLiteral(":sj"), Money::fromFen(total - floatIn))
                .bind(QStringLiteral(":xf"), Money::fromFen(floatIn));
            h.exec();
            h.reset();
            ++m_counts.handovers;
            log(at, op.id, 1011, QStringLiteral("员工交接班。交班金额[%1]").arg(yuanText(total)));
            log(at + 30, op.id, 9090, QStringLiteral("当前用户,退出系统."));
            m_shiftMoney.erase(it);
        }
        // The next shift signs in.
        for (const Operator &op : m_cashiers)
            if (m_rng.chance(0.25))
                log(end + m_rng.range(60, 900), op.id, 9010, QStringLiteral("登录成功,进入系统."));
        // Advances even when no cashier handed over, so empty shifts are passed over.
        m_handedShift = next;
    }
}

void Generator::flushLogs() {
    // Stable sort by time: rows with equal times keep the order they were made in, and each flush
    // writes its rows ascending in time.
    std::stable_sort(m_cardBills.begin(), m_cardBills.end(),
                     [](const CardBillRow &a, const CardBillRow &b) { return a.at < b.at; });
    for (const CardBillRow &r : m_cardBills) {
        m_cardBill->bind(QStringLiteral(":kh"), r.card)
            .bind(QStringLiteral(":t"), stamp(r.at))
            .bind(QStringLiteral(":type"), r.type)
            .bind(QStringLiteral(":op"), r.user)
            .bind(QStringLiteral(":je"), Money::fromFen(r.amount))
            .bind(QStringLiteral(":d"), r.description)
            .bind(QStringLiteral(":bz"), r.approver)
            .bind(QStringLiteral(":sn"), r.sn);
        m_cardBill->exec();
        m_cardBill->reset();
        ++m_counts.cardBills;
    }
    m_cardBills.clear();
    // Log rows are sorted the same way and written after the card rows; both buffers are emptied
    // for the next day.
    std::stable_sort(m_logs.begin(), m_logs.end(), [](const LogRow &a, const LogRow &b) { return a.at < b.at; });
    for (const LogRow &r : m_logs) {
        m_opLog->bind(QStringLiteral(":u"), r.user)
            .bind(QStringLiteral(":p"), r.code)
            .bind(QStringLiteral(":r"), QStringLiteral("成功"))
            .bind(QStringLiteral(":d"), r.description)
            .bind(QStringLiteral(":t"), stamp(r.at));
        m_opLog->exec();
        m_opLog->reset();
        ++m_counts.opLog;
    }
    m_logs.clear();
}

// Tops the bills still open on the last evening up to kOpenToday hand cards, each with eight
// ordered lines, as a busy evening at the front desk looks.
void Generator::openToday() {
    std::set<QString> busy;
    {
        // Hand cards that already carry an open bill count toward kOpenToday and are not reused.
        Statement st = m_db.prepare(QStringLiteral("select XFSPH from ConsumeMaster where JZBZ=0"));
        while (st.next())
            busy.insert(st.value(0).toString());
    }
    const QString day = dayText(m_now).left(10).remove(QLatin1Char('-'));
    // Continues the day's serials from the highest bill number of the last day, so new numbers
    // follow the ones day() wrote.
    int serial = m_db.scalar(QStringLiteral("select max(KHConsumeSN) from ConsumeMaster where KHConsumeSN>=:lo and "
                                            "KHConsumeSN<:hi"),
                             {{QStringLiteral(":lo"), day}, {QStringLiteral(":hi"), day + QStringLiteral("9999Z")}})
                     .toString()
                     .mid(8, 4)
                     .toInt();
    Statement master = m_db.prepare(QStringLiteral(
        "insert into ConsumeMaster(KHConsumeSN,XFRH,XFSPH,ConsumeTime,UserID,JZBZ,JZDH) values(:sn,:rh,:sph,:ct,:uid,0,"
        ":sn)"));
    Statement line = m_db.prepare(QStringLiteral(
        "insert into ConsumeDetail(KHConsumeSN,ConsumeItemID,ConItemName,Unit,ItemFLBH,Price,Num,Cost,Rebate,RealPay,"
        "XDFlg,PrintFlg,XFFWBH,itemtcb,tcje) values(:sn,:item,:name,:unit,:fl,:price,1,:price,100,:price,1,1,:att,"
        ":mode,:tcje)"));
    Statement load = m_db.prepare(QStringLiteral("update fwyxx set gzcs=gzcs+1 where fwbh=:f"));
    // At most one draw per hand card; a card already busy is skipped, so fewer than kOpenToday
    // cards may end up open.
    for (size_t i = 0; i < m_handCards.size() && static_cast<int>(busy.size()) < kOpenToday; ++i) {
        const size_t card = static_cast<size_t>(m_rng.range(0, static_cast<qint64>(m_handCards.size()) - 1));
        if (busy.count(m_handCards[card]))
            continue;
        busy.insert(m_handCards[card]);
        const QString sn = day + QStringLiteral("%1").arg(++serial, 4, 10, QLatin1Char('0'));
        master.bind(QStringLiteral(":sn"), sn)
            .bind(QStringLiteral(":rh"), m_handCardRoom[card])
            .bind(QStringLiteral(":sph"), m_handCards[card])
            .bind(QStringLiteral(":ct"), stamp(m_now - m_rng.range(600, 4 * kHour)))
            .bind(QStringLiteral(":uid"), m_cashiers.front().id);
        master.exec();
        master.reset();
        // Eight lines per new bill, one unit each at full price, drawn uniformly from kItems
        // rather than by weight.
        for (int k = 0; k < 8; ++k) {
            const ItemDef &d = kItems[static_cast<size_t>(m_rng.range(0, static_cast<qint64>(kItems.size()) - 1))];
            // Recovers the item ID from the row's position in kItems, index + 1 as everywhere
            // else.
            const qint64 itemId = &d - kItems.data() + 1;
            const QString att = d.tcfs ? m_attendants[static_cast<size_t>(
                                             m_rng.range(0, static_cast<qint64>(m_attendants.size()) - 1))]
                                       : QString();
            const qint64 price = Money::fromYuan(d.priceYuan).fen();
            line.bind(QStringLiteral(":sn"), sn)
                .bind(QStringLiteral(":item"), itemId)
                .bind(QStringLiteral(":name"), QString::fromUtf8(d.name))
                .bind(QStringLiteral(":unit"), QString::fromUtf8(d.unit))
                .bind(QStringLiteral(":fl"), QString::fromUtf8(d.category))
                .bind(QStringLiteral(":price"), Money::fromFen(price))
                .bind(QStringLiteral(":att"), att)
                .bind(QStringLiteral(":mode"), att.isEmpty() ? 0 : d.tcfs)
                .bind(QStringLiteral(":tcje"),
                      Money::fromFen(att.isEmpty() ? 0 : d.tcfs == 1 ? price * d.tcjeb / 100 : d.tcjeb));
            line.exec();
            line.reset();
            ++m_counts.lines;
            if (!att.isEmpty()) {
                // Each attendant line raises that attendant's gzcs by one.
                load.bind(QStringLiteral(":f"), att);
                load.exec();
                load.reset();
            }
        }
        ++m_counts.bills;
        ++m_counts.open;
    }
}

// The cards as they stand now, and the hand cards of the bills still open.
void Generator::finish() {
    // Writes every card with its final balance, points and spending, as the days left them.
    Statement card = m_db.prepare(QStringLiteral(
        "insert into CardInfo(CardID,CardType,CardPwd,CardCustID,CustomerID,CardState,Balance,CurrentScore,TotalScore,"
        "ZSCORE,KJE,CurrentExpenditure,TotalExpenditure,BKRY,CreateTime,OPSJ) values(:id,:type,:pwd,:cust,:cid,:state,"
        ":bal,:score,:total,:bonus,:kje,:cur,:spent,:bkry,:ct,:opsj)"));
    for (const Card &c : m_cards) {
        // Earlier start-ups expired every card past its validity that was not returned, lost ones
        // too; the last two days are left to the next start-up.
        int state = 1;
        // Returned cards get 3 first; cards expired at least two days before m_now get 4, lost or
        // not; lost cards otherwise 2; all others 1.
        if (c.returned)
            state = 3;
        else if (c.expiresAt && c.expiresAt <= m_now - 2 * kDay)
            state = 4;
        else if (c.lostAt)
            state = 2;
        card.bind(QStringLiteral(":id"), c.id)
            .bind(QStringLiteral(":type"), c.type + 1)
            .bind(QStringLiteral(":pwd"), m_cardPwd)
            .bind(QStringLiteral(":cust"), c.custId)
            .bind(QStringLiteral(":cid"), c.customerId)
            .bind(QStringLiteral(":state"), state)
            .bind(QStringLiteral(":bal"), Money::fromFen(c.balance))
            .bind(QStringLiteral(":score"), c.score)
            .bind(QStringLiteral(":total"), c.totalScore)
            .bind(QStringLiteral(":bonus"), c.bonus)
            .bind(QStringLiteral(":kje"), Money::fromFen(c.paidIn))
            .bind(QStringLiteral(":cur"), Money::fromFen(0))
            .bind(QStringLiteral(":spent"), Money::fromFen(c.spent))
            .bind(QStringLiteral(":bkry"), c.issuer)
            .bind(QStringLiteral(":ct"), stamp(c.created))
            .bind(QStringLiteral(":opsj"), c.lostAt ? QVariant(stamp(c.lostAt)) : QVariant());
        card.exec();
        card.reset();
        ++m_counts.cards;
    }

    // Hand cards: free, or holding the bill still open on them.
    const RowSet open = m_db.query(
        QStringLiteral("select XFSPH,KHConsumeSN,ConsumeTime from ConsumeMaster where JZBZ=0 order by KHConsumeSN"));
    // Open bills in bill-number order, so a card with several open bills keeps the last one.
    std::map<QString, std::pair<QString, QString>> onCard;
    for (const auto &row : open.rows)
        onCard[row[0].toString()] = {row[1].toString(), row[2].toString()};
    Statement sp =
        m_db.prepare(QStringLiteral("insert into SPXX(SP_No,SP_Name,R_No,SP_State,SP_RCSL,SP_SYSJ,KHConsumeSN,BZ) "
                                    "values(:no,:name,:r,:st,:n,:t,:sn,'')"));
    for (size_t i = 0; i < m_handCards.size(); ++i) {
        const auto it = onCard.find(m_handCards[i]);
        const bool busy = it != onCard.end();
        sp.bind(QStringLiteral(":no"), m_handCards[i])
            .bind(QStringLiteral(":name"),
                  (i < 1200 ? QStringLiteral("男宾") : QStringLiteral("女宾")) + m_handCards[i])
            .bind(QStringLiteral(":r"), m_handCardRoom[i])
            .bind(QStringLiteral(":st"), busy ? 1 : 0)
            .bind(QStringLiteral(":n"), busy ? 1 + static_cast<int>(m_rng.range(0, 2)) : 0)
            .bind(QStringLiteral(":t"), busy ? QVariant(it->second.second) : QVariant())
            .bind(QStringLiteral(":sn"), busy ? it->second.first : QString());
        sp.exec();
        sp.reset();
    }
}

void Generator::run() {
    // The time frame comes first, since catalogue() already uses m_start and m_now.
    m_start = secsOf(m_first);
    m_now = secsOf(m_last) + 22 * kHour + 30 * 60; // the evening of the last day
    // Starts just below the first shift of the first day, so handovers begins with the shift
    // containing the start.
    m_handedShift = shiftNo(m_start) - 1;
    {
        // Catalogue, operators and premises go into one transaction; members() opens its own.
        Transaction tx(m_db);
        catalogue();
        operators();
        premises();
        tx.commit();
    }
    members();

    // The shared statements are prepared after the fixed tables are in place and before any day
    // uses them.
    m_master = std::make_unique<Statement>(m_db.prepare(QStringLiteral(
        "insert into ConsumeMaster(KHConsumeSN,ConCustID,CustomerID,CardID,XFRH,XFSPH,ConsumeTime,UserID,FeeTotal,"
        "RealFeeTotal,XFZL,ZDZHJE,SJXFCJE,JZBZ,JZSJ,JZR_ID,RealCash,ZLJE,HYKJE,KYE,XYKJE,XYKH,ZPJE,DJQJE,CurrJF,FPBZ,"
        "YSRID,JZSM,JJBBZ,JZDH,JZDHBZ,IsCanceled,CZSJ,CZR_ID) values(:sn,:cust,:custid,:card,:rh,:sph,:ct,:uid,:fee,"
        ":real,:xfzl,:zdzhje,:sjxf,:jzbz,:jzsj,:jzr,:cash,:zl,:hyk,:kye,:xyk,:xykh,:zp,:djq,:jf,:fp,:ysr,:jzsm,:jjb,"
        ":jzdh,0,:cancel,:czsj,:czr)")));
    m_detail = std::make_unique<Statement>(m_db.prepare(QStringLiteral(
        "insert into ConsumeDetail(KHConsumeSN,ConsumeItemID,ConItemName,Unit,ItemFLBH,Price,Num,Cost,Rebate,RealPay,"
        "XDFlg,PrintFlg,ItemFlag,SM1,XFFWBH,tcje,itemtcb,tcxmid) values(:sn,:item,:name,:unit,:fl,:price,:num,:cost,"
        ":rebate,:pay,:xd,:print,:flag,:sm,:fw,:tcje,:tcb,:tcx)")));
    m_cardBill = std::make_unique<Statement>(m_db.prepare(
        QStringLiteral("insert into CardBill(CardID,OpTime,OpType,OpUser,Amount,Description,OtherBZ,KHConsumeSN) "
                       "values(:kh,:t,:type,:op,:je,:d,:bz,:sn)")));
    m_opLog = std::make_unique<Statement>(m_db.prepare(
        QStringLiteral("insert into OpLog(UserID,PurviewID,Result,Description,OpTime) values(:u,:p,:r,:d,:t)")));
    m_handover = std::make_unique<Statement>(m_db.prepare(QStringLiteral(
        "insert into ygjbxx(jbuserid,jbusername,jb_cje,jb_qbye,jb_xjje,jb_gzje,jb_mdje,jb_kje,jb_xykje,jb_zpje,"
        "jb_djqje,jb_qtje,jb_sjje,jb_xfje,jbsj) "
        "values(:id,:name,:cje,:qbye,:xj,:gz,:md,:k,:xyk,:zp,:djq,:qt,:sj,:xf,:t)")));
    m_credit = std::make_unique<Statement>(m_db.prepare(
        QStringLiteral("insert into KHGZXX(KHXFSN,GZKH,GZJE,XFZL,SJFKJE,KHLX,CustKH,GZSJ,CZYID,GZSM,KHFKBZ) "
                       "values(:sn,:kh,:je,100,0,0,'',:t,:op,:sm,0)")));
    m_exchange = std::make_unique<Statement>(m_db.prepare(QStringLiteral(
        "insert into JF_THSP(CardID,ConsumeItemID,ThItemName,ThItemDW,ThItemSL,dwjf,jf_num,KSYJF,THRQ,OpUserID) "
        "values(:kh,0,:n,'',:sl,:dw,:jf,:left,:t,:op)")));

    // Cards issued before the first day.
    {
        // Cards issued before the first day are written with their rows before the day loop.
        Transaction tx(m_db);
        issueCards(m_start);
        cardEndings(m_start);
        flushLogs();
        tx.commit();
    }
    // Counts both the first and the last day.
    const qint64 days = (secsOf(m_last) - m_start) / kDay + 1;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<Transaction> tx;
    for (qint64 i = 0; i < days; ++i) {
        if (!tx)
            tx = std::make_unique<Transaction>(m_db);
        day(i, m_start + i * kDay);
        flushLogs();
        // Commits every ten days and after the last one, so a transaction holds at most ten days
        // of rows.
        if (i % 10 == 9 || i + 1 == days) {
            tx->commit();
            tx.reset();
        }
        // Progress every thirty days and at the end, with the running counts and elapsed seconds.
        if (i % 30 == 29 || i + 1 == days) {
            std::printf("  %s  %lld bills, %lld lines  (%.0f s)\n", qPrintable(dayText(m_start + i * kDay)),
                        static_cast<long long>(m_counts.bills), static_cast<long long>(m_counts.lines),
                        static_cast<double>(clock.elapsed()) / 1000.0);
            std::fflush(stdout);
        }
    }
    Transaction last(m_db);
    // Cards issued or ended during the last day up to 22:30, then the open evening bills and the
    // final card and hand-card tables, all in one last transaction.
    issueCards(m_now);
    cardEndings(m_now);
    flushLogs();
    openToday();
    finish();
    last.commit();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows as it happens, also into a file
    const QStringList args = QCoreApplication::arguments();
    // --home is required; without it, or with --help, the usage goes to stderr and the exit code
    // is 2.
    const QString home = bench::option(args, QStringLiteral("home"));
    if (home.isEmpty() || args.contains(QStringLiteral("--help"))) {
        std::fprintf(stderr,
                     "usage: tarvel_gendata --home DIR [--years 3] [--scale 1.0] [--seed N] [--end yyyy-MM-dd]\n");
        return 2;
    }
    // Defaults: 3 years, scale 1.0 and a fixed seed, so two runs without options produce the same
    // data.
    const int years = bench::option(args, QStringLiteral("years"), QStringLiteral("3")).toInt();
    const double scale = bench::option(args, QStringLiteral("scale"), QStringLiteral("1.0")).toDouble();
    const quint64 seed = bench::option(args, QStringLiteral("seed"), QStringLiteral("20240601")).toULongLong();
    // A missing or unreadable --end falls back to today.
    QDate last = QDate::fromString(bench::option(args, QStringLiteral("end")), QStringLiteral("yyyy-MM-dd"));
    if (!last.isValid())
        last = QDate::currentDate();
    // At least one year back; the first day follows the same date a year or more before, so with
    // three years the span covers three full years up to last.
    const QDate first = last.addYears(-std::max(1, years)).addDays(1);
    // A scale of zero or below is refused with exit code 2.
    if (scale <= 0) {
        std::fprintf(stderr, "--scale must be above 0\n");
        return 2;
    }

    const QString file = bench::databaseFile(QDir(home).absolutePath());
    // Refuses an existing database file, so a run only ever fills a new one.
    if (QFileInfo::exists(file)) {
        std::fprintf(stderr, "%s exists already; generate into a new folder\n", qPrintable(file));
        return 2;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());

    QElapsedTimer total;
    total.start();
    try {
        // Opens with the password the program derives for this home folder, then brings the schema
        // up before any insert.
        auto db = Database::open(file, datamodule::databasePassword(QDir(home).absolutePath()));
        schema::migrate(*db);
        // Bulk load: no journal and no syncing while the file is filled; a failed run is thrown
        // away. The program sets its own journal and syncing every time it opens the file.
        const QString mode = db->scalar(QStringLiteral("PRAGMA journal_mode=OFF")).toString();
        // Also a cache of about a gigabyte and temporary tables in memory for the load.
        db->execScript(QStringLiteral("PRAGMA synchronous=OFF; PRAGMA cache_size=-1048576; PRAGMA temp_store=MEMORY;"));
        std::printf("tarvel_gendata: %s, %s .. %s, scale %.3g, seed %llu (journal %s while loading)\n",
                    qPrintable(file), qPrintable(first.toString(Qt::ISODate)), qPrintable(last.toString(Qt::ISODate)),
                    scale, static_cast<unsigned long long>(seed), qPrintable(mode));
        Rng rng(seed);
        Generator gen(*db, rng, scale, first, last);
        gen.run();
        const double loadS = static_cast<double>(total.elapsed()) / 1000.0;
        // After the load the file is switched to WAL and checkpointed, so it is left in the
        // journal mode the benchmarks use.
        db->scalar(QStringLiteral("PRAGMA journal_mode=WAL"));
        db->checkpoint();

        const Counts &c = gen.counts();
        std::printf("\ngenerated in %.1f s (data up to %s):\n", loadS, qPrintable(stamp(gen.now())));
        const char *tables[] = {
            "ConsumeMaster", "ConsumeDetail", "CustomerInfo", "CardInfo", "RebateInfo",      "CardBill",
            "OpLog",         "ygjbxx",        "KHGZXX",       "JF_THSP",  "ConsumeItemInfo", "ItemFL",
            "fwyxx",         "K_Room",        "SPXX",         "Users"};
        // Counts each table from the file rather than from the tallies, so the output shows what
        // was actually written.
        for (const char *t : tables)
            std::printf("  %-16s %10lld rows\n", t,
                        db->scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(t)).toLongLong());
        std::printf("  bills: %lld merged under a main bill (JZBZ 9), %lld still open, %lld reversed; %lld recharges\n",
                    static_cast<long long>(c.merged), static_cast<long long>(c.open),
                    static_cast<long long>(c.reversed), static_cast<long long>(c.recharges));
        // Bills by settlement kind, then cards by state, as a check that every kind and state was
        // produced.
        const RowSet states = db->query(QStringLiteral("select JZBZ,count(*) from ConsumeMaster group by JZBZ"));
        QStringList s;
        for (const auto &row : states.rows)
            s << QStringLiteral("%1: %2").arg(row[0].toInt()).arg(row[1].toLongLong());
        std::printf("  ConsumeMaster by JZBZ  %s\n", qPrintable(s.join(QStringLiteral(", "))));
        const RowSet cards = db->query(QStringLiteral("select CardState,count(*) from CardInfo group by CardState"));
        s.clear();
        for (const auto &row : cards.rows)
            s << QStringLiteral("%1: %2").arg(row[0].toInt()).arg(row[1].toLongLong());
        std::printf("  CardInfo by CardState  %s\n", qPrintable(s.join(QStringLiteral(", "))));
        // The database is closed before the file size is read.
        db.reset();
        std::printf("  file %.1f MiB, %.1f s in all\n", static_cast<double>(QFileInfo(file).size()) / 1048576.0,
                    static_cast<double>(total.elapsed()) / 1000.0);
    } catch (const DbError &e) {
        // A database error prints its text and up to 300 characters of the failing statement, and
        // exits with code 1.
        std::fprintf(stderr, "tarvel_gendata: %s\n  %s\n", qPrintable(e.text()), qPrintable(e.statement().left(300)));
        return 1;
    }
    return 0;
}
