#include "schema/schema.h"

#include "app/database.h"
#include "app/errorlog.h"
#include "app/passwords.h"

#include <QDateTime>

#include <QHash>
#include <QString>
#include <QStringList>

namespace schema {
namespace {

// Every table, in words both engines get (Database::ddl): CI_TEXT is text that compares ignoring
// letter case (NOCASE in the file, citext on the server), AUTO_ID a generated integer key,
// NOW_TEXT a local "yyyy-MM-dd HH:mm:ss" text that defaults to now, ROW_ORDER keeps the order rows
// were added in (the file's rowid; a column named rowid on the server). INTEGER is 64 bits and
// REAL a double on both. Text columns default to '' and the numbers the program counts on start
// at 0.
const char *const kTables = R"SQL(
CREATE TABLE ConsumeMaster (
  KHConsumeSN CI_TEXT NOT NULL PRIMARY KEY,
  RealSN TEXT NOT NULL DEFAULT '',
  ConCustID INTEGER NOT NULL DEFAULT 0,
  CustomerID TEXT NOT NULL DEFAULT '',
  CardID CI_TEXT NOT NULL DEFAULT '',
  XFRH CI_TEXT NOT NULL DEFAULT '',
  XFSPH CI_TEXT NOT NULL DEFAULT '',
  ConsumeTime TEXT,
  UserID CI_TEXT NOT NULL DEFAULT '',
  FeeTotal INTEGER NOT NULL DEFAULT 0,
  RealFeeTotal INTEGER NOT NULL DEFAULT 0,
  XFZL REAL NOT NULL DEFAULT 0,
  ZDZHJE INTEGER NOT NULL DEFAULT 0,
  SJXFCJE INTEGER NOT NULL DEFAULT 0,
  JZBZ INTEGER NOT NULL DEFAULT 0,
  JZSJ TEXT,
  JZR_ID CI_TEXT NOT NULL DEFAULT '',
  RealCash INTEGER NOT NULL DEFAULT 0,
  ZLJE INTEGER NOT NULL DEFAULT 0,
  HYKJE INTEGER NOT NULL DEFAULT 0,
  KYE INTEGER NOT NULL DEFAULT 0,
  XYKJE INTEGER NOT NULL DEFAULT 0,
  XYKH TEXT NOT NULL DEFAULT '',
  ZPJE INTEGER NOT NULL DEFAULT 0,
  DJQJE INTEGER NOT NULL DEFAULT 0,
  CurrJF INTEGER NOT NULL DEFAULT 0,
  FPBZ INTEGER NOT NULL DEFAULT 0,
  YSRID CI_TEXT NOT NULL DEFAULT '',
  JZSM TEXT NOT NULL DEFAULT '',
  JJBBZ INTEGER NOT NULL DEFAULT 0,
  JZDH CI_TEXT NOT NULL DEFAULT '',
  JZDHBZ INTEGER NOT NULL DEFAULT 0,
  IsCanceled INTEGER NOT NULL DEFAULT 0,
  CZSJ TEXT,
  CZR_ID CI_TEXT NOT NULL DEFAULT '',
  AssisInfo1 TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ix_ConsumeMaster_JZDH ON ConsumeMaster(JZDH);
CREATE INDEX ix_ConsumeMaster_ConsumeTime ON ConsumeMaster(ConsumeTime);
CREATE INDEX ix_ConsumeMaster_JZSJ ON ConsumeMaster(JZSJ);
CREATE INDEX ix_ConsumeMaster_CardID ON ConsumeMaster(CardID);
CREATE INDEX ix_ConsumeMaster_XFSPH ON ConsumeMaster(XFSPH);
CREATE INDEX ix_ConsumeMaster_Shift ON ConsumeMaster(JZR_ID,JZSJ) WHERE JJBBZ=0;

CREATE TABLE ConsumeDetail (
  ID AUTO_ID,
  KHConsumeSN CI_TEXT NOT NULL DEFAULT '',
  ConsumeItemID INTEGER NOT NULL DEFAULT 0,
  ConItemName TEXT NOT NULL DEFAULT '',
  Unit TEXT NOT NULL DEFAULT '',
  ItemFLBH CI_TEXT NOT NULL DEFAULT '',
  Price INTEGER NOT NULL DEFAULT 0,
  Num INTEGER NOT NULL DEFAULT 0,
  Cost INTEGER NOT NULL DEFAULT 0,
  Rebate INTEGER NOT NULL DEFAULT 0,
  RealPay INTEGER NOT NULL DEFAULT 0,
  XDFlg INTEGER NOT NULL DEFAULT 0,
  PrintFlg INTEGER NOT NULL DEFAULT 0,
  ItemFlag INTEGER NOT NULL DEFAULT 0,
  SM1 TEXT NOT NULL DEFAULT '',
  XFFWBH TEXT NOT NULL DEFAULT '',
  tcje INTEGER NOT NULL DEFAULT 0,
  itemtcb INTEGER NOT NULL DEFAULT 0,
  tcxmid INTEGER NOT NULL DEFAULT 0,
  XDDraft INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_ConsumeDetail_SN ON ConsumeDetail(KHConsumeSN);
CREATE INDEX ix_ConsumeDetail_FWBH ON ConsumeDetail(XFFWBH);
CREATE INDEX ix_ConsumeDetail_SNFW ON ConsumeDetail(KHConsumeSN) WHERE XFFWBH<>'';

CREATE TABLE XFDraft (
  DraftID AUTO_ID,
  KHConsumeSN CI_TEXT NOT NULL DEFAULT '',
  UserID CI_TEXT NOT NULL DEFAULT '',
  Started TEXT
);

CREATE TABLE SPXX (
  ROW_ORDER
  SP_No CI_TEXT NOT NULL PRIMARY KEY,
  SP_Name TEXT NOT NULL DEFAULT '',
  R_No CI_TEXT NOT NULL DEFAULT '',
  SP_State INTEGER NOT NULL DEFAULT 0,
  SP_RCSL INTEGER NOT NULL DEFAULT 0,
  SP_SYSJ TEXT,
  KHConsumeSN CI_TEXT NOT NULL DEFAULT '',
  BZ TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ix_SPXX_Room ON SPXX(R_No,SP_No);

CREATE TABLE K_Room (
  ROW_ORDER
  R_No CI_TEXT NOT NULL PRIMARY KEY,
  R_Name TEXT NOT NULL DEFAULT '',
  BZ TEXT NOT NULL DEFAULT ''
);

CREATE TABLE ydxxb (
  ID AUTO_ID,
  ydbh CI_TEXT NOT NULL DEFAULT '',
  ydr TEXT NOT NULL DEFAULT '',
  ydrq TEXT NOT NULL DEFAULT '',
  ydsj TEXT NOT NULL DEFAULT '',
  yqsj INTEGER NOT NULL DEFAULT 0,
  ydzt INTEGER NOT NULL DEFAULT 0,
  fjbh CI_TEXT NOT NULL DEFAULT '',
  spbh CI_TEXT NOT NULL DEFAULT '',
  lxdh TEXT NOT NULL DEFAULT '',
  lxsj TEXT NOT NULL DEFAULT '',
  czyid CI_TEXT NOT NULL DEFAULT '',
  czyid2 CI_TEXT NOT NULL DEFAULT '',
  ydsm TEXT NOT NULL DEFAULT '',
  rylx INTEGER NOT NULL DEFAULT 0,
  hyid INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_ydxxb_ydbh ON ydxxb(ydbh);
CREATE INDEX ix_ydxxb_ydrq ON ydxxb(ydrq);

CREATE TABLE KHGZXX (
  ID AUTO_ID,
  KHXFSN CI_TEXT NOT NULL DEFAULT '',
  GZKH CI_TEXT NOT NULL DEFAULT '',
  GZJE INTEGER NOT NULL DEFAULT 0,
  XFZL REAL NOT NULL DEFAULT 0,
  SJFKJE INTEGER NOT NULL DEFAULT 0,
  KHLX INTEGER NOT NULL DEFAULT 0,
  CustKH CI_TEXT NOT NULL DEFAULT '',
  GZSJ TEXT,
  CZYID CI_TEXT NOT NULL DEFAULT '',
  GZSM TEXT NOT NULL DEFAULT '',
  KHFKBZ INTEGER NOT NULL DEFAULT 0,
  FKSJ TEXT
);
CREATE INDEX ix_KHGZXX_SN ON KHGZXX(KHXFSN);
CREATE INDEX ix_KHGZXX_GZSJ ON KHGZXX(GZSJ);

CREATE TABLE ygjbxx (
  ID AUTO_ID,
  jbuserid CI_TEXT NOT NULL DEFAULT '',
  jbusername TEXT NOT NULL DEFAULT '',
  jbsj TEXT,
  jb_cje INTEGER NOT NULL DEFAULT 0,
  jb_qbye INTEGER NOT NULL DEFAULT 0,
  jb_xjje INTEGER NOT NULL DEFAULT 0,
  jb_gzje INTEGER NOT NULL DEFAULT 0,
  jb_mdje INTEGER NOT NULL DEFAULT 0,
  jb_kje INTEGER NOT NULL DEFAULT 0,
  jb_xykje INTEGER NOT NULL DEFAULT 0,
  jb_zpje INTEGER NOT NULL DEFAULT 0,
  jb_djqje INTEGER NOT NULL DEFAULT 0,
  jb_qtje INTEGER NOT NULL DEFAULT 0,
  jb_sjje INTEGER NOT NULL DEFAULT 0,
  jb_xfje INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_ygjbxx_jbsj ON ygjbxx(jbsj);

CREATE TABLE CustomerInfo (
  CustID AUTO_ID,
  CustomerName CI_TEXT NOT NULL DEFAULT '',
  CustomerID CI_TEXT NOT NULL DEFAULT '',
  Sex TEXT NOT NULL DEFAULT '',
  BirthDay TEXT NOT NULL DEFAULT '',
  Company TEXT NOT NULL DEFAULT '',
  Business TEXT NOT NULL DEFAULT '',
  Addr TEXT NOT NULL DEFAULT '',
  PostalCode TEXT NOT NULL DEFAULT '',
  Telephone TEXT NOT NULL DEFAULT '',
  Mobile TEXT NOT NULL DEFAULT '',
  Fax TEXT NOT NULL DEFAULT '',
  E_Mail TEXT NOT NULL DEFAULT '',
  Web TEXT NOT NULL DEFAULT '',
  KHAH TEXT NOT NULL DEFAULT '',
  BZ TEXT NOT NULL DEFAULT '',
  ZP BLOB,
  CustLX INTEGER NOT NULL DEFAULT 0,
  FSBZ INTEGER NOT NULL DEFAULT 0,
  OPBZ TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ix_CustomerInfo_CustomerID ON CustomerInfo(CustomerID);
CREATE INDEX ix_CustomerInfo_Name ON CustomerInfo(CustomerName);

CREATE TABLE CardInfo (
  CardID CI_TEXT NOT NULL PRIMARY KEY,
  CardType INTEGER NOT NULL DEFAULT 0,
  CardPwd TEXT NOT NULL DEFAULT '',
  CardCustID INTEGER NOT NULL DEFAULT 0,
  CustomerID CI_TEXT NOT NULL DEFAULT '',
  CardState INTEGER NOT NULL DEFAULT 0,
  Balance INTEGER NOT NULL DEFAULT 0,
  CurrentScore INTEGER NOT NULL DEFAULT 0,
  TotalScore INTEGER NOT NULL DEFAULT 0,
  ZSCORE INTEGER NOT NULL DEFAULT 0,
  KJE INTEGER NOT NULL DEFAULT 0,
  CurrentExpenditure INTEGER NOT NULL DEFAULT 0,
  TotalExpenditure INTEGER NOT NULL DEFAULT 0,
  BKRY TEXT NOT NULL DEFAULT '',
  CreateTime NOW_TEXT,
  OPSJ TEXT
);
CREATE INDEX ix_CardInfo_Cust ON CardInfo(CardCustID);
CREATE INDEX ix_CardInfo_CreateTime ON CardInfo(CreateTime);
CREATE INDEX ix_CardInfo_State ON CardInfo(CardState);
CREATE INDEX ix_CardInfo_CustomerID ON CardInfo(CustomerID);
-- The cards the expiry sweep at start-up looks at, by type and age.
CREATE INDEX ix_CardInfo_Live ON CardInfo(CardType,CreateTime) WHERE CardState not in (3,4);

CREATE TABLE RebateInfo (
  CardType AUTO_ID,
  TypeName CI_TEXT NOT NULL DEFAULT '',
  Rebate INTEGER NOT NULL DEFAULT 0,
  FeeTotal INTEGER NOT NULL DEFAULT 0,
  TypeBZ TEXT NOT NULL DEFAULT ''
);

CREATE TABLE CardBill (
  ID AUTO_ID,
  CardID CI_TEXT NOT NULL DEFAULT '',
  OpTime NOW_TEXT,
  OpType TEXT NOT NULL DEFAULT '',
  OpUser CI_TEXT NOT NULL DEFAULT '',
  Amount INTEGER NOT NULL DEFAULT 0,
  Description TEXT NOT NULL DEFAULT '',
  OtherBZ TEXT NOT NULL DEFAULT '',
  KHConsumeSN CI_TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ix_CardBill_CardID ON CardBill(CardID);
CREATE INDEX ix_CardBill_OpTime ON CardBill(OpTime);
CREATE INDEX ix_CardBill_SN ON CardBill(KHConsumeSN);

CREATE TABLE JF_THSP (
  ID AUTO_ID,
  CardID CI_TEXT NOT NULL DEFAULT '',
  ConsumeItemID INTEGER NOT NULL DEFAULT 0,
  ThItemName CI_TEXT NOT NULL DEFAULT '',
  ThItemDW TEXT NOT NULL DEFAULT '',
  ThItemSL REAL NOT NULL DEFAULT 0,
  dwjf INTEGER NOT NULL DEFAULT 0,
  jf_num INTEGER NOT NULL DEFAULT 0,
  KSYJF INTEGER NOT NULL DEFAULT 0,
  THRQ TEXT,
  OpUserID CI_TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ix_JF_THSP_THRQ ON JF_THSP(THRQ);
CREATE INDEX ix_JF_THSP_CardID ON JF_THSP(CardID);

CREATE TABLE ZKSP (
  ID AUTO_ID,
  ConsumeItemID INTEGER NOT NULL DEFAULT 0,
  ItemName CI_TEXT NOT NULL DEFAULT '',
  ItemDW TEXT NOT NULL DEFAULT '',
  jf_num INTEGER NOT NULL DEFAULT 0,
  DefItemSL REAL NOT NULL DEFAULT 0,
  THLJSL REAL NOT NULL DEFAULT 0,
  ksrq TEXT,
  jsrq TEXT
);
CREATE INDEX ix_ZKSP_ItemName ON ZKSP(ItemName);

CREATE TABLE ConsumeItemInfo (
  ConsumeItemID AUTO_ID,
  ItemFL CI_TEXT NOT NULL DEFAULT '',
  Description CI_TEXT NOT NULL DEFAULT '',
  TM CI_TEXT NOT NULL DEFAULT '',
  Unit TEXT NOT NULL DEFAULT '',
  UnitPrice INTEGER NOT NULL DEFAULT 0,
  ItemKCBZ INTEGER NOT NULL DEFAULT 0,
  tcfs INTEGER NOT NULL DEFAULT 0,
  tcjeb INTEGER NOT NULL DEFAULT 0,
  ItemKSL INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_ConsumeItemInfo_TM ON ConsumeItemInfo(TM);
CREATE INDEX ix_ConsumeItemInfo_Desc ON ConsumeItemInfo(Description);
CREATE INDEX ix_ConsumeItemInfo_FL ON ConsumeItemInfo(ItemFL);

CREATE TABLE ItemFL (
  ROW_ORDER
  FLH CI_TEXT NOT NULL PRIMARY KEY,
  FLM TEXT NOT NULL DEFAULT '',
  FLLB INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE ItemDepot (
  itemid INTEGER NOT NULL PRIMARY KEY,
  itemMC TEXT NOT NULL DEFAULT '',
  itemTM CI_TEXT NOT NULL DEFAULT '',
  itemSL REAL NOT NULL DEFAULT 0,
  itemLJSL REAL NOT NULL DEFAULT 0
);

CREATE TABLE fwyxx (
  ID AUTO_ID,
  fwbh CI_TEXT NOT NULL UNIQUE,
  fwy TEXT NOT NULL DEFAULT '',
  xb TEXT NOT NULL DEFAULT '',
  fwyjb TEXT NOT NULL DEFAULT '',
  zjhm TEXT NOT NULL DEFAULT '',
  BZ TEXT NOT NULL DEFAULT '',
  zt INTEGER NOT NULL DEFAULT 0,
  gzcs INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE TKInfo (
  ID AUTO_ID,
  CardID CI_TEXT NOT NULL DEFAULT '',
  TKSJ TEXT,
  TKJE INTEGER NOT NULL DEFAULT 0,
  UserID CI_TEXT NOT NULL DEFAULT '',
  BZ TEXT NOT NULL DEFAULT ''
);

CREATE TABLE Users (
  ROW_ORDER
  UserID CI_TEXT NOT NULL PRIMARY KEY,
  UserName TEXT NOT NULL DEFAULT '',
  UserType INTEGER NOT NULL DEFAULT 0,
  UserPwd TEXT NOT NULL DEFAULT '',
  UserTele TEXT NOT NULL DEFAULT '',
  UserBZ TEXT NOT NULL DEFAULT ''
);

CREATE TABLE UserPurviews (
  UserID CI_TEXT NOT NULL,
  PurviewID INTEGER NOT NULL,
  QHTBZ INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_UserPurviews_User ON UserPurviews(UserID);

CREATE TABLE OpLog (
  ID AUTO_ID,
  UserID CI_TEXT NOT NULL DEFAULT '',
  PurviewID INTEGER NOT NULL DEFAULT 0,
  Result TEXT NOT NULL DEFAULT '',
  Description TEXT NOT NULL DEFAULT '',
  OpTime NOW_TEXT
);
CREATE INDEX ix_OpLog_OpTime ON OpLog(OpTime);

CREATE TABLE SysParameters (
  PName CI_TEXT NOT NULL PRIMARY KEY,
  PValue TEXT NOT NULL DEFAULT '0'
);

CREATE TABLE TXSZ (
  TX_Name CI_TEXT NOT NULL PRIMARY KEY,
  TX_Value TEXT NOT NULL DEFAULT ''
);

CREATE TABLE smsset (
  ipaddr TEXT NOT NULL DEFAULT '',
  smsport TEXT NOT NULL DEFAULT '',
  smsuser TEXT NOT NULL DEFAULT '',
  userpwd TEXT NOT NULL DEFAULT '',
  moddate TEXT NOT NULL DEFAULT ''
);

CREATE TABLE sendSMS (
  ID AUTO_ID,
  SendCustID INTEGER NOT NULL DEFAULT 0,
  customid TEXT NOT NULL DEFAULT '',
  custname TEXT NOT NULL DEFAULT '',
  mobileNum TEXT NOT NULL DEFAULT '',
  sendcontent TEXT NOT NULL DEFAULT '',
  sialNum INTEGER NOT NULL DEFAULT 0,
  dxstate INTEGER NOT NULL DEFAULT 0,
  dxfs INTEGER NOT NULL DEFAULT 0,
  dxczms INTEGER NOT NULL DEFAULT 0,
  userid CI_TEXT NOT NULL DEFAULT '',
  sendtime NOW_TEXT
);
CREATE INDEX ix_sendSMS_sendtime ON sendSMS(sendtime);

CREATE TABLE ReceiveSMS (
  ID AUTO_ID,
  username TEXT NOT NULL DEFAULT '',
  RecMobile TEXT NOT NULL DEFAULT '',
  Rectime TEXT,
  smsContent TEXT NOT NULL DEFAULT '',
  dxusername TEXT NOT NULL DEFAULT ''
);

CREATE TABLE yddxb (
  ID AUTO_ID,
  dxfl TEXT NOT NULL DEFAULT '',
  dxrl TEXT NOT NULL DEFAULT ''
);
)SQL";

// Day summaries the reports read instead of every bill line of a long period. A day's rows are
// current while its date is in RptDay; the triggers below take a day out of RptDay whenever a bill
// or a line of it changes, and the reports rebuild the days they find missing (reports/daysummary).
// RptLineDay: the lines of the bills opened that day, under the bill that settled them (financial
// report). RptItemDay: the lines by their own bill's day, operator and item (sales chart).
const char *const kSummaryTableNames[] = {"RptDay", "RptLineDay", "RptItemDay"};
const char *const kSummaryTables = R"SQL(
CREATE TABLE RptDay (
  Day TEXT NOT NULL PRIMARY KEY
);
CREATE TABLE RptLineDay (
  Day TEXT NOT NULL,
  UserID CI_TEXT NOT NULL DEFAULT '',
  JZBZ INTEGER NOT NULL DEFAULT 0,
  LineCnt INTEGER NOT NULL DEFAULT 0,
  Num INTEGER NOT NULL DEFAULT 0,
  Cost INTEGER NOT NULL DEFAULT 0,
  Paid INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_RptLineDay_Day ON RptLineDay(Day);
CREATE TABLE RptItemDay (
  Day TEXT NOT NULL,
  UserID CI_TEXT NOT NULL DEFAULT '',
  ConItemName TEXT NOT NULL DEFAULT '',
  Num INTEGER NOT NULL DEFAULT 0,
  RealPay INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_RptItemDay_Day ON RptItemDay(Day);
)SQL";

// The days a change to a bill or a line touches: the bill's own opening day and the opening day of
// the bill it is settled under (JZDH). A bill header names both; a line names its bill.
const char *const kSqliteTriggers = R"SQL(
CREATE TRIGGER tr_RptDay_master_ins AFTER INSERT ON ConsumeMaster BEGIN
  DELETE FROM RptDay WHERE Day IN (substr(NEW.ConsumeTime,1,10),
    (SELECT substr(ConsumeTime,1,10) FROM ConsumeMaster WHERE KHConsumeSN=NEW.JZDH));
END;
CREATE TRIGGER tr_RptDay_master_upd AFTER UPDATE ON ConsumeMaster BEGIN
  DELETE FROM RptDay WHERE Day IN (substr(OLD.ConsumeTime,1,10), substr(NEW.ConsumeTime,1,10),
    (SELECT substr(ConsumeTime,1,10) FROM ConsumeMaster WHERE KHConsumeSN=OLD.JZDH),
    (SELECT substr(ConsumeTime,1,10) FROM ConsumeMaster WHERE KHConsumeSN=NEW.JZDH));
END;
CREATE TRIGGER tr_RptDay_master_del AFTER DELETE ON ConsumeMaster BEGIN
  DELETE FROM RptDay WHERE Day IN (substr(OLD.ConsumeTime,1,10),
    (SELECT substr(ConsumeTime,1,10) FROM ConsumeMaster WHERE KHConsumeSN=OLD.JZDH));
END;
)SQL";

// A line's change touches the days of the bills it was and is on, each through the same statement.
QString sqliteTriggers() {
    QString out = QString::fromUtf8(kSqliteTriggers);
    const std::pair<const char *, const char *> events[] = {
        {"ins AFTER INSERT", "NEW.KHConsumeSN"},
        {"upd AFTER UPDATE", "OLD.KHConsumeSN,NEW.KHConsumeSN"},
        {"del AFTER DELETE", "OLD.KHConsumeSN"},
    };
    for (const auto &[event, bills] : events)
        out += QStringLiteral(
                   "CREATE TRIGGER tr_RptDay_detail_%1 ON ConsumeDetail BEGIN\n"
                   "  DELETE FROM RptDay WHERE Day IN (SELECT substr(b.ConsumeTime,1,10) FROM ConsumeMaster b WHERE\n"
                   "    b.KHConsumeSN IN (%2) UNION ALL SELECT substr(a.ConsumeTime,1,10) FROM ConsumeMaster b\n"
                   "    INNER JOIN ConsumeMaster a ON a.KHConsumeSN=b.JZDH WHERE b.KHConsumeSN IN (%2));\nEND;\n")
                   .arg(QLatin1String(event), QLatin1String(bills));
    return out;
}

// The same on the server, one function per table.
const char *const kPgTriggers = R"SQL(
CREATE OR REPLACE FUNCTION rptday_master_stale() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    DELETE FROM RptDay WHERE Day IN (substr(OLD.ConsumeTime,1,10),
      (SELECT substr(ConsumeTime,1,10) FROM ConsumeMaster WHERE KHConsumeSN=OLD.JZDH));
  END IF;
  IF TG_OP <> 'DELETE' THEN
    DELETE FROM RptDay WHERE Day IN (substr(NEW.ConsumeTime,1,10),
      (SELECT substr(ConsumeTime,1,10) FROM ConsumeMaster WHERE KHConsumeSN=NEW.JZDH));
  END IF;
  RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION rptday_detail_stale() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  sn citext;
BEGIN
  FOR sn IN SELECT x FROM (VALUES (CASE WHEN TG_OP <> 'INSERT' THEN OLD.KHConsumeSN END),
                                  (CASE WHEN TG_OP <> 'DELETE' THEN NEW.KHConsumeSN END)) v(x)
            WHERE x IS NOT NULL LOOP
    DELETE FROM RptDay WHERE Day IN (SELECT substr(b.ConsumeTime,1,10) FROM ConsumeMaster b WHERE
      b.KHConsumeSN=sn UNION ALL SELECT substr(a.ConsumeTime,1,10) FROM ConsumeMaster b INNER JOIN
      ConsumeMaster a ON a.KHConsumeSN=b.JZDH WHERE b.KHConsumeSN=sn);
  END LOOP;
  RETURN NULL;
END $$;
-- TRUNCATE fires no row trigger: every kept day goes.
CREATE OR REPLACE FUNCTION rptday_all_stale() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM RptDay;
  DELETE FROM RptLineDay;
  DELETE FROM RptItemDay;
  RETURN NULL;
END $$;
CREATE TRIGGER tr_RptDay_master AFTER INSERT OR UPDATE OR DELETE ON ConsumeMaster
  FOR EACH ROW EXECUTE FUNCTION rptday_master_stale();
CREATE TRIGGER tr_RptDay_detail AFTER INSERT OR UPDATE OR DELETE ON ConsumeDetail
  FOR EACH ROW EXECUTE FUNCTION rptday_detail_stale();
CREATE TRIGGER tr_RptDay_master_truncate AFTER TRUNCATE ON ConsumeMaster
  FOR EACH STATEMENT EXECUTE FUNCTION rptday_all_stale();
CREATE TRIGGER tr_RptDay_detail_truncate AFTER TRUNCATE ON ConsumeDetail
  FOR EACH STATEMENT EXECUTE FUNCTION rptday_all_stale();
)SQL";

// A bill's day is the first ten characters of its opening time, and a day's bills are those
// opened from its midnight to the next: the two agree only for times written in full
// ("yyyy-MM-dd HH:mm:ss"). Any other form is refused: a CHECK on the server, a trigger in the
// file (a CHECK cannot be added to a table there without rebuilding it).
const char *const kTimeForm =
    "ConsumeTime LIKE '____-__-__ __:__:__' AND substr(ConsumeTime,1,10) BETWEEN '0001-01-01' AND '9999-12-31' "
    "AND substr(ConsumeTime,12,8) BETWEEN '00:00:00' AND '23:59:59'";
const char *const kTimeFormRefusal = "消费单的开单时间必须写作 yyyy-MM-dd HH:mm:ss";

void createTimeCheck(Database &db, bool validate) {
    const QString form = QString::fromLatin1(kTimeForm);
    const QString refusal = QString::fromUtf8(kTimeFormRefusal);
    // Made anew: a file marked older than it is may have it already.
    if (db.engine() == Database::Engine::PostgreSQL) {
        db.execScript(QStringLiteral("ALTER TABLE ConsumeMaster DROP CONSTRAINT IF EXISTS ck_ConsumeMaster_time"));
        // NOT VALID: rows kept in another form (reported by the migration) do not stop the upgrade.
        db.execScript(QStringLiteral("ALTER TABLE ConsumeMaster ADD CONSTRAINT ck_ConsumeMaster_time CHECK "
                                     "(ConsumeTime IS NULL OR (%1))%2")
                          .arg(form, validate ? QString() : QStringLiteral(" NOT VALID")));
        return;
    }
    for (const char *t : {"ins", "upd"})
        db.execScript(QStringLiteral("DROP TRIGGER IF EXISTS tr_ConsumeMaster_time_%1").arg(QLatin1String(t)));
    const QString newForm = QString(form).replace(QLatin1String("ConsumeTime"), QLatin1String("NEW.ConsumeTime"));
    for (const char *event : {"ins BEFORE INSERT", "upd BEFORE UPDATE OF ConsumeTime"})
        db.execScript(QStringLiteral("CREATE TRIGGER tr_ConsumeMaster_time_%1 ON ConsumeMaster WHEN "
                                     "NEW.ConsumeTime IS NOT NULL AND NOT (%2) BEGIN SELECT RAISE(ABORT,'%3'); END")
                          .arg(QLatin1String(event), newForm, refusal));
}

void createSummaries(Database &db) {
    db.execScript(db.ddl(QString::fromUtf8(kSummaryTables)));
    createSummaryTriggers(db);
}

void seed(Database &db) {
    const Params admin{{QStringLiteral(":id"), QStringLiteral("admin")},
                       {QStringLiteral(":name"), QStringLiteral("系统管理员")},
                       {QStringLiteral(":type"), 1},
                       {QStringLiteral(":pwd"), passwords::hash(initialAdminPassword())}};
    const QString insertUser =
        QStringLiteral("insert into Users(UserID,UserName,UserType,UserPwd) values(:id,:name,:type,:pwd)");
    db.exec(insertUser, admin);
    db.exec(insertUser, {{QStringLiteral(":id"), QStringLiteral("qt001")},
                         {QStringLiteral(":name"), QStringLiteral("前台收银员")},
                         {QStringLiteral(":type"), 0},
                         {QStringLiteral(":pwd"), passwords::hash(initialFrontDeskPassword())}});
    Statement perm =
        db.prepare(QStringLiteral("insert into UserPurviews(UserID,PurviewID,QHTBZ) values('qt001',:code,1)"));
    for (int code = 1001; code <= 1015; ++code) {
        perm.bind(QStringLiteral(":code"), code);
        perm.exec();
        perm.reset();
    }
    // The no-card member is the first customer, so its CustID is the constant 1 that bills use.
    db.exec(QStringLiteral("insert into CustomerInfo(CustomerName,CustomerID,CustLX) values('无卡会员','888888',2)"));
}

void createCurrent(Database &db) {
    db.execScript(db.ddl(QString::fromUtf8(kTables)));
    createTimeCheck(db, true);
    createSummaries(db);
    seed(db);
}

// Version 1 kept money as REAL yuan; version 2 keeps it as INTEGER fen and starts the rates and
// the card state at 0. SQLite cannot change a column's type, so every table is rebuilt: the old
// tables are renamed aside, the current tables created, the rows copied (money times 100,
// rounded to the fen) and the old tables dropped.
void migrate1to2(Database &db) {
    QStringList tables = db.tables();
    tables.removeIf(
        [](const QString &t) { return t.compare(QLatin1String("schema_version"), Qt::CaseInsensitive) == 0; });
    for (const QString &t : tables) {
        for (const QString &ix : db.indexes(t))
            db.execScript(QStringLiteral("DROP INDEX \"%1\"").arg(ix));
        db.execScript(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%1_v1\"").arg(t));
    }
    db.execScript(db.ddl(QString::fromUtf8(kTables)));
    const auto money = moneyColumns();
    for (const QString &t : tables) {
        const QString old = t + QStringLiteral("_v1");
        if (!db.tableExists(t)) {
            db.execScript(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(old, t));
            continue;
        }
        const QStringList newCols = db.columns(t);
        const QStringList oldCols = db.columns(old);
        QStringList names, values;
        for (const QString &c : newCols) {
            if (!oldCols.contains(c, Qt::CaseInsensitive))
                continue;
            names << c;
            const bool isMoney = money.value(t).contains(c, Qt::CaseInsensitive);
            values << (isMoney ? QStringLiteral("cast(round(coalesce(\"%1\",0)*100) as integer)").arg(c)
                               : QStringLiteral("\"%1\"").arg(c));
        }
        db.execScript(QStringLiteral("INSERT INTO \"%1\"(%2) SELECT %3 FROM \"%4\"")
                          .arg(t, names.join(QLatin1Char(',')), values.join(QLatin1Char(',')), old));
        db.execScript(QStringLiteral("DROP TABLE \"%1\"").arg(old));
    }
}

} // namespace

QHash<QString, QStringList> moneyColumns() {
    return {
        {QStringLiteral("ConsumeMaster"),
         {QStringLiteral("FeeTotal"), QStringLiteral("RealFeeTotal"), QStringLiteral("ZDZHJE"),
          QStringLiteral("SJXFCJE"), QStringLiteral("RealCash"), QStringLiteral("ZLJE"), QStringLiteral("HYKJE"),
          QStringLiteral("KYE"), QStringLiteral("XYKJE"), QStringLiteral("ZPJE"), QStringLiteral("DJQJE")}},
        {QStringLiteral("ConsumeDetail"),
         {QStringLiteral("Price"), QStringLiteral("Cost"), QStringLiteral("RealPay"), QStringLiteral("tcje")}},
        {QStringLiteral("KHGZXX"), {QStringLiteral("GZJE"), QStringLiteral("SJFKJE")}},
        {QStringLiteral("ygjbxx"),
         {QStringLiteral("jb_cje"), QStringLiteral("jb_qbye"), QStringLiteral("jb_xjje"), QStringLiteral("jb_gzje"),
          QStringLiteral("jb_mdje"), QStringLiteral("jb_kje"), QStringLiteral("jb_xykje"), QStringLiteral("jb_zpje"),
          QStringLiteral("jb_djqje"), QStringLiteral("jb_qtje"), QStringLiteral("jb_sjje"), QStringLiteral("jb_xfje")}},
        {QStringLiteral("CardInfo"),
         {QStringLiteral("Balance"), QStringLiteral("KJE"), QStringLiteral("CurrentExpenditure"),
          QStringLiteral("TotalExpenditure")}},
        {QStringLiteral("CardBill"), {QStringLiteral("Amount")}},
        {QStringLiteral("TKInfo"), {QStringLiteral("TKJE")}},
        // tcjeb is a two-decimal value either way: fen per unit, or hundredths of a percent.
        {QStringLiteral("ConsumeItemInfo"), {QStringLiteral("UnitPrice"), QStringLiteral("tcjeb")}},
    };
}

QString initialAdminPassword() {
    return QStringLiteral("admin");
}
QString initialFrontDeskPassword() {
    return QStringLiteral("001");
}

void createSummaryTriggers(Database &db) {
    db.execScript(db.engine() == Database::Engine::PostgreSQL ? QString::fromUtf8(kPgTriggers) : sqliteTriggers());
}

void dropSummaryTriggers(Database &db) {
    if (db.engine() == Database::Engine::PostgreSQL) {
        db.execScript(QStringLiteral("DROP TRIGGER IF EXISTS tr_RptDay_master ON ConsumeMaster;"
                                     "DROP TRIGGER IF EXISTS tr_RptDay_detail ON ConsumeDetail;"
                                     "DROP TRIGGER IF EXISTS tr_RptDay_master_truncate ON ConsumeMaster;"
                                     "DROP TRIGGER IF EXISTS tr_RptDay_detail_truncate ON ConsumeDetail;"));
        return;
    }
    for (const char *t : {"master_ins", "master_upd", "master_del", "detail_ins", "detail_upd", "detail_del"})
        db.execScript(QStringLiteral("DROP TRIGGER IF EXISTS tr_RptDay_%1").arg(QLatin1String(t)));
}

bool isSummaryTable(const QString &table) {
    for (const char *t : kSummaryTableNames)
        if (table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int version(Database &db) {
    if (!db.tableExists(QStringLiteral("schema_version")))
        return db.tableExists(QStringLiteral("ConsumeMaster")) ? -1 : 0;
    return db.scalar(QStringLiteral("select max(version) from schema_version")).toInt();
}

namespace {
// A file written by a newer program: refused, and left as it is.
void refuseNewer(int found) {
    if (found > kCurrentVersion)
        throw DbError(QStringLiteral("数据库文件的版本(%1)高于本程序支持的版本(%2)，请使用新版本的程序打开。")
                          .arg(found)
                          .arg(kCurrentVersion),
                      DbError::Kind::Other);
}
} // namespace

// The board lists hand cards by room and number: one index gives that order without a sort.
void migrate2to3(Database &db) {
    db.exec(QStringLiteral("drop index if exists ix_SPXX_RNo"));
    db.exec(QStringLiteral("create index if not exists ix_SPXX_Room on SPXX(R_No,SP_No)"));
}

// The commission report reads only the lines an attendant served, about a quarter of all: an index
// of those lines by bill spares it fetching the others.
void migrate3to4(Database &db) {
    db.exec(QStringLiteral("create index if not exists ix_ConsumeDetail_SNFW on ConsumeDetail(KHConsumeSN) "
                           "where XFFWBH<>''"));
}

// The reports' day summaries, empty: they fill as the reports ask for days.
void migrate4to5(Database &db) {
    // Derived rows only: tables of these names already there (a file marked older than it is) are
    // dropped and made anew.
    dropSummaryTriggers(db);
    for (const char *t : kSummaryTableNames)
        db.execScript(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(t)));
    createSummaries(db);
}

// The handover takes every bill of its operator not yet handed over, whatever the day it was
// settled, through an index of those bills alone. Until now it took only the bills of its own day:
// a bill that a handover of its operator on a later day passed over (settled before midnight,
// handed over after) stayed unmarked for good. Those are closed here, so that the first handover
// after the upgrade is not charged with years of them. Bills of an operator who never handed over
// stay open for his first handover.
void migrate5to6(Database &db) {
    db.exec(QStringLiteral("create index if not exists ix_ConsumeMaster_Shift on ConsumeMaster(JZR_ID,JZSJ) "
                           "where JJBBZ=0"));
    const RowSet last = db.query(
        QStringLiteral("select jbuserid,max(jbsj) as jbsj from ygjbxx where jbsj is not null group by jbuserid"));
    Statement closeOld = db.prepare(QStringLiteral("update ConsumeMaster set JJBBZ=1 where JZR_ID=:op and JJBBZ=0 and "
                                                   "JZBZ>0 and JZSJ<:day"));
    for (int i = 0; i < last.size(); ++i) {
        closeOld.reset();
        closeOld.bindAll({{QStringLiteral(":op"), last.value(i, QStringLiteral("jbuserid"))},
                          {QStringLiteral(":day"), last.value(i, QStringLiteral("jbsj")).toString().left(10)}});
        closeOld.exec();
    }
}

// A line's received amount is now its share of the group's payable, not its amount worked back
// from the stored rate: every kept day is summed again (by the reports, or in the background).
void migrate6to7(Database &db) {
    db.exec(QStringLiteral("delete from RptDay"));
}

// Which consumption window wrote a line not placed yet, and the windows open now: a window then
// discards only lines whose program is gone, never those another desk is entering. Lines already
// there are no window's (0).
void migrate7to8(Database &db) {
    if (!db.columns(QStringLiteral("ConsumeDetail")).contains(QStringLiteral("XDDraft"), Qt::CaseInsensitive))
        db.execScript(
            db.ddl(QStringLiteral("ALTER TABLE ConsumeDetail ADD COLUMN XDDraft INTEGER NOT NULL DEFAULT 0")));
    if (!db.tableExists(QStringLiteral("XFDraft")))
        db.execScript(
            db.ddl(QStringLiteral("CREATE TABLE XFDraft (\n  DraftID AUTO_ID,\n  KHConsumeSN CI_TEXT NOT NULL "
                                  "DEFAULT '',\n  UserID CI_TEXT NOT NULL DEFAULT '',\n  Started TEXT\n);")));
}

// The kept sums are made whole: the writes the triggers missed are closed (TRUNCATE on the server;
// INSERT OR REPLACE in the file is closed by the connection's recursive_triggers), opening times
// in another form are written in full, and every kept day is dropped, to be summed again from the
// lines (the program does that once, with progress, after this upgrade).
// Times that cannot be read as a date and time stay as they are (the check on the server does not
// look at rows already there) and are listed in the error log.
QStringList migrate8to9(Database &db) {
    const RowSet odd =
        db.query(QStringLiteral("select KHConsumeSN,ConsumeTime from ConsumeMaster where ConsumeTime is not null "
                                "and not (%1)")
                     .arg(QString::fromLatin1(kTimeForm)));
    static const char *const kForms[] = {"yyyy-MM-ddTHH:mm:ss",
                                         "yyyy-MM-dd HH:mm:ss.zzz",
                                         "yyyy-MM-ddTHH:mm:ss.zzz",
                                         "yyyy-MM-dd HH:mm",
                                         "yyyy-MM-ddTHH:mm",
                                         "yyyy-M-d H:m:s",
                                         "yyyy/M/d H:m:s",
                                         "yyyy/M/d H:m",
                                         "yyyy-M-d H:m",
                                         "yyyy-MM-dd",
                                         "yyyy/M/d",
                                         "yyyy-M-d"};
    Statement fix = db.prepare(QStringLiteral("update ConsumeMaster set ConsumeTime=:t where KHConsumeSN=:sn"));
    QStringList unreadable;
    for (int i = 0; i < odd.size(); ++i) {
        const QString text = odd.rows[i][1].toString().trimmed();
        QDateTime t;
        for (const char *form : kForms) {
            t = QDateTime::fromString(text, QLatin1String(form));
            if (t.isValid())
                break;
        }
        if (!t.isValid()) {
            unreadable << QStringLiteral("%1 [%2]").arg(odd.rows[i][0].toString(), odd.rows[i][1].toString());
            continue;
        }
        fix.bind(QStringLiteral(":t"), t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        fix.bind(QStringLiteral(":sn"), odd.rows[i][0]);
        fix.exec();
        fix.reset();
    }
    createTimeCheck(db, unreadable.isEmpty());
    dropSummaryTriggers(db);
    createSummaryTriggers(db);
    for (const char *t : kSummaryTableNames)
        db.execScript(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
    return unreadable;
}

int migrate(Database &db) {
    db.learnNames(QString::fromUtf8(kTables));
    db.learnNames(QString::fromUtf8(kSummaryTables));
    // A quick look outside the write lock: a newer file is refused before anything is written.
    const int seen = version(db);
    refuseNewer(seen);
    if (seen == kCurrentVersion)
        return seen;
    // Whether the schema is there, and which version, is decided again inside the write
    // transaction that creates or migrates it, so two programs starting together on an empty
    // folder cannot both create it.
    Transaction tx(db);
    db.lockSchema();
    const int current = version(db);
    if (current < 0)
        throw DbError(QStringLiteral("数据库文件缺少版本信息，无法识别。"), DbError::Kind::Corrupt);
    refuseNewer(current);
    if (current == kCurrentVersion)
        return current;
    QStringList unreadable;
    if (current == 0) {
        createCurrent(db);
        db.execScript(QStringLiteral("create table schema_version(version integer not null)"));
    } else {
        using Step = void (*)(Database &);
        static const Step steps[] = {nullptr,     migrate1to2, migrate2to3, migrate3to4, migrate4to5,
                                     migrate5to6, migrate6to7, migrate7to8}; // steps[v] brings version v to v + 1
        for (int v = current; v < kCurrentVersion; ++v) {
            if (v == 8)
                unreadable = migrate8to9(db);
            else
                steps[v](db);
        }
        db.exec(QStringLiteral("delete from schema_version"));
    }
    db.exec(QStringLiteral("insert into schema_version(version) values(:v)"),
            {{QStringLiteral(":v"), kCurrentVersion}});
    tx.commit();
    if (!unreadable.isEmpty())
        errorlog::write(QStringLiteral("升级数据库"),
                        QStringLiteral("%1 张消费单的开单时间无法识别，未计入每日营业汇总: %2")
                            .arg(unreadable.size())
                            .arg(unreadable.mid(0, 20).join(QStringLiteral(", "))));
    return current;
}

} // namespace schema
