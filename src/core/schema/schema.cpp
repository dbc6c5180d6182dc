#include "schema/schema.h"

#include "app/database.h"
#include "app/passwords.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace schema {
namespace {

// Text keys and names compare ignoring letter case; text columns default to '' and the numbers the
// program counts on start at 0.
const char *const kTables = R"SQL(
CREATE TABLE ConsumeMaster (
  KHConsumeSN TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  RealSN TEXT NOT NULL DEFAULT '',
  ConCustID INTEGER NOT NULL DEFAULT 0,
  CustomerID TEXT NOT NULL DEFAULT '',
  CardID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  XFRH TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  XFSPH TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  ConsumeTime TEXT,
  UserID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  FeeTotal INTEGER NOT NULL DEFAULT 0,
  RealFeeTotal INTEGER NOT NULL DEFAULT 0,
  XFZL REAL NOT NULL DEFAULT 0,
  ZDZHJE INTEGER NOT NULL DEFAULT 0,
  SJXFCJE INTEGER NOT NULL DEFAULT 0,
  JZBZ INTEGER NOT NULL DEFAULT 0,
  JZSJ TEXT,
  JZR_ID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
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
  YSRID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  JZSM TEXT NOT NULL DEFAULT '',
  JJBBZ INTEGER NOT NULL DEFAULT 0,
  JZDH TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  JZDHBZ INTEGER NOT NULL DEFAULT 0,
  IsCanceled INTEGER NOT NULL DEFAULT 0,
  CZSJ TEXT,
  CZR_ID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  AssisInfo1 TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ix_ConsumeMaster_JZDH ON ConsumeMaster(JZDH);
CREATE INDEX ix_ConsumeMaster_ConsumeTime ON ConsumeMaster(ConsumeTime);
CREATE INDEX ix_ConsumeMaster_JZSJ ON ConsumeMaster(JZSJ);
CREATE INDEX ix_ConsumeMaster_CardID ON ConsumeMaster(CardID);
CREATE INDEX ix_ConsumeMaster_XFSPH ON ConsumeMaster(XFSPH);

CREATE TABLE ConsumeDetail (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  KHConsumeSN TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  ConsumeItemID INTEGER NOT NULL DEFAULT 0,
  ConItemName TEXT NOT NULL DEFAULT '',
  Unit TEXT NOT NULL DEFAULT '',
  ItemFLBH TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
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
  tcxmid INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_ConsumeDetail_SN ON ConsumeDetail(KHConsumeSN);
CREATE INDEX ix_ConsumeDetail_FWBH ON ConsumeDetail(XFFWBH);

CREATE TABLE SPXX (
  SP_No TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  SP_Name TEXT NOT NULL DEFAULT '',
  R_No TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  SP_State INTEGER NOT NULL DEFAULT 0,
  SP_RCSL INTEGER NOT NULL DEFAULT 0,
  SP_SYSJ TEXT,
  KHConsumeSN TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  BZ TEXT NOT NULL DEFAULT ''
);
CREATE INDEX ix_SPXX_RNo ON SPXX(R_No);

CREATE TABLE K_Room (
  R_No TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  R_Name TEXT NOT NULL DEFAULT '',
  BZ TEXT NOT NULL DEFAULT ''
);

CREATE TABLE ydxxb (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ydbh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  ydr TEXT NOT NULL DEFAULT '',
  ydrq TEXT NOT NULL DEFAULT '',
  ydsj TEXT NOT NULL DEFAULT '',
  yqsj INTEGER NOT NULL DEFAULT 0,
  ydzt INTEGER NOT NULL DEFAULT 0,
  fjbh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  spbh TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  lxdh TEXT NOT NULL DEFAULT '',
  lxsj TEXT NOT NULL DEFAULT '',
  czyid TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  czyid2 TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  ydsm TEXT NOT NULL DEFAULT '',
  rylx INTEGER NOT NULL DEFAULT 0,
  hyid INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_ydxxb_ydbh ON ydxxb(ydbh);
CREATE INDEX ix_ydxxb_ydrq ON ydxxb(ydrq);

CREATE TABLE KHGZXX (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  KHXFSN TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  GZKH TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  GZJE INTEGER NOT NULL DEFAULT 0,
  XFZL REAL NOT NULL DEFAULT 0,
  SJFKJE INTEGER NOT NULL DEFAULT 0,
  KHLX INTEGER NOT NULL DEFAULT 0,
  CustKH TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  GZSJ TEXT,
  CZYID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  GZSM TEXT NOT NULL DEFAULT '',
  KHFKBZ INTEGER NOT NULL DEFAULT 0,
  FKSJ TEXT
);
CREATE INDEX ix_KHGZXX_SN ON KHGZXX(KHXFSN);
CREATE INDEX ix_KHGZXX_GZSJ ON KHGZXX(GZSJ);

CREATE TABLE ygjbxx (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  jbuserid TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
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
  CustID INTEGER PRIMARY KEY AUTOINCREMENT,
  CustomerName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  CustomerID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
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
  CardID TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  CardType INTEGER NOT NULL DEFAULT 0,
  CardPwd TEXT NOT NULL DEFAULT '',
  CardCustID INTEGER NOT NULL DEFAULT 0,
  CustomerID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  CardState INTEGER NOT NULL DEFAULT 0,
  Balance INTEGER NOT NULL DEFAULT 0,
  CurrentScore INTEGER NOT NULL DEFAULT 0,
  TotalScore INTEGER NOT NULL DEFAULT 0,
  ZSCORE INTEGER NOT NULL DEFAULT 0,
  KJE INTEGER NOT NULL DEFAULT 0,
  CurrentExpenditure INTEGER NOT NULL DEFAULT 0,
  TotalExpenditure INTEGER NOT NULL DEFAULT 0,
  BKRY TEXT NOT NULL DEFAULT '',
  CreateTime TEXT DEFAULT (datetime('now','localtime')),
  OPSJ TEXT
);
CREATE INDEX ix_CardInfo_Cust ON CardInfo(CardCustID);
CREATE INDEX ix_CardInfo_CreateTime ON CardInfo(CreateTime);
CREATE INDEX ix_CardInfo_State ON CardInfo(CardState);
CREATE INDEX ix_CardInfo_CustomerID ON CardInfo(CustomerID);
-- The cards the expiry sweep at start-up looks at, by type and age.
CREATE INDEX ix_CardInfo_Live ON CardInfo(CardType,CreateTime) WHERE CardState not in (3,4);

CREATE TABLE RebateInfo (
  CardType INTEGER PRIMARY KEY AUTOINCREMENT,
  TypeName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  Rebate INTEGER NOT NULL DEFAULT 0,
  FeeTotal INTEGER NOT NULL DEFAULT 0,
  TypeBZ TEXT NOT NULL DEFAULT ''
);

CREATE TABLE CardBill (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CardID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  OpTime TEXT DEFAULT (datetime('now','localtime')),
  OpType TEXT NOT NULL DEFAULT '',
  OpUser TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  Amount INTEGER NOT NULL DEFAULT 0,
  Description TEXT NOT NULL DEFAULT '',
  OtherBZ TEXT NOT NULL DEFAULT '',
  KHConsumeSN TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE INDEX ix_CardBill_CardID ON CardBill(CardID);
CREATE INDEX ix_CardBill_OpTime ON CardBill(OpTime);
CREATE INDEX ix_CardBill_SN ON CardBill(KHConsumeSN);

CREATE TABLE JF_THSP (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CardID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  ConsumeItemID INTEGER NOT NULL DEFAULT 0,
  ThItemName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  ThItemDW TEXT NOT NULL DEFAULT '',
  ThItemSL REAL NOT NULL DEFAULT 0,
  dwjf INTEGER NOT NULL DEFAULT 0,
  jf_num INTEGER NOT NULL DEFAULT 0,
  KSYJF INTEGER NOT NULL DEFAULT 0,
  THRQ TEXT,
  OpUserID TEXT NOT NULL DEFAULT '' COLLATE NOCASE
);
CREATE INDEX ix_JF_THSP_THRQ ON JF_THSP(THRQ);
CREATE INDEX ix_JF_THSP_CardID ON JF_THSP(CardID);

CREATE TABLE ZKSP (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ConsumeItemID INTEGER NOT NULL DEFAULT 0,
  ItemName TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  ItemDW TEXT NOT NULL DEFAULT '',
  jf_num INTEGER NOT NULL DEFAULT 0,
  DefItemSL REAL NOT NULL DEFAULT 0,
  THLJSL REAL NOT NULL DEFAULT 0,
  ksrq TEXT,
  jsrq TEXT
);
CREATE INDEX ix_ZKSP_ItemName ON ZKSP(ItemName);

CREATE TABLE ConsumeItemInfo (
  ConsumeItemID INTEGER PRIMARY KEY AUTOINCREMENT,
  ItemFL TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  Description TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  TM TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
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
  FLH TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  FLM TEXT NOT NULL DEFAULT '',
  FLLB INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE ItemDepot (
  itemid INTEGER NOT NULL PRIMARY KEY,
  itemMC TEXT NOT NULL DEFAULT '',
  itemTM TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  itemSL REAL NOT NULL DEFAULT 0,
  itemLJSL REAL NOT NULL DEFAULT 0
);

CREATE TABLE fwyxx (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  fwbh TEXT NOT NULL COLLATE NOCASE UNIQUE,
  fwy TEXT NOT NULL DEFAULT '',
  xb TEXT NOT NULL DEFAULT '',
  fwyjb TEXT NOT NULL DEFAULT '',
  zjhm TEXT NOT NULL DEFAULT '',
  BZ TEXT NOT NULL DEFAULT '',
  zt INTEGER NOT NULL DEFAULT 0,
  gzcs INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE TKInfo (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  CardID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  TKSJ TEXT,
  TKJE INTEGER NOT NULL DEFAULT 0,
  UserID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  BZ TEXT NOT NULL DEFAULT ''
);

CREATE TABLE Users (
  UserID TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  UserName TEXT NOT NULL DEFAULT '',
  UserType INTEGER NOT NULL DEFAULT 0,
  UserPwd TEXT NOT NULL DEFAULT '',
  UserTele TEXT NOT NULL DEFAULT '',
  UserBZ TEXT NOT NULL DEFAULT ''
);

CREATE TABLE UserPurviews (
  UserID TEXT NOT NULL COLLATE NOCASE,
  PurviewID INTEGER NOT NULL,
  QHTBZ INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ix_UserPurviews_User ON UserPurviews(UserID);

CREATE TABLE OpLog (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  UserID TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  PurviewID INTEGER NOT NULL DEFAULT 0,
  Result TEXT NOT NULL DEFAULT '',
  Description TEXT NOT NULL DEFAULT '',
  OpTime TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX ix_OpLog_OpTime ON OpLog(OpTime);

CREATE TABLE SysParameters (
  PName TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  PValue TEXT NOT NULL DEFAULT '0'
);

CREATE TABLE TXSZ (
  TX_Name TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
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
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  SendCustID INTEGER NOT NULL DEFAULT 0,
  customid TEXT NOT NULL DEFAULT '',
  custname TEXT NOT NULL DEFAULT '',
  mobileNum TEXT NOT NULL DEFAULT '',
  sendcontent TEXT NOT NULL DEFAULT '',
  sialNum INTEGER NOT NULL DEFAULT 0,
  dxstate INTEGER NOT NULL DEFAULT 0,
  dxfs INTEGER NOT NULL DEFAULT 0,
  dxczms INTEGER NOT NULL DEFAULT 0,
  userid TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  sendtime TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX ix_sendSMS_sendtime ON sendSMS(sendtime);

CREATE TABLE ReceiveSMS (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT NOT NULL DEFAULT '',
  RecMobile TEXT NOT NULL DEFAULT '',
  Rectime TEXT,
  smsContent TEXT NOT NULL DEFAULT '',
  dxusername TEXT NOT NULL DEFAULT ''
);

CREATE TABLE yddxb (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  dxfl TEXT NOT NULL DEFAULT '',
  dxrl TEXT NOT NULL DEFAULT ''
);
)SQL";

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
    db.execScript(QString::fromUtf8(kTables));
    seed(db);
}

QStringList columnsOf(Database &db, const QString &table) {
    QStringList out;
    Statement st = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    while (st.next())
        out << st.value(1).toString();
    return out;
}

// Version 1 kept money as REAL yuan; version 2 keeps it as INTEGER fen and starts the rates and
// the card state at 0. SQLite cannot change a column's type, so every table is rebuilt: the old
// tables are renamed aside, the current tables created, the rows copied (money times 100,
// rounded to the fen) and the old tables dropped.
void migrate1to2(Database &db) {
    QStringList tables;
    {
        Statement st = db.prepare(QStringLiteral(
            "select name from sqlite_master where type='table' and name not like 'sqlite_%' and name<>'schema_version'"));
        while (st.next())
            tables << st.value(0).toString();
    }
    for (const QString &t : tables) {
        QStringList indexes;
        Statement st = db.prepare(
            QStringLiteral("select name from sqlite_master where type='index' and tbl_name=:t and sql is not null"));
        st.bind(QStringLiteral(":t"), t);
        while (st.next())
            indexes << st.value(0).toString();
        for (const QString &ix : indexes)
            db.execScript(QStringLiteral("DROP INDEX \"%1\"").arg(ix));
        db.execScript(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%1_v1\"").arg(t));
    }
    db.execScript(QString::fromUtf8(kTables));
    const auto money = moneyColumns();
    for (const QString &t : tables) {
        const QString old = t + QStringLiteral("_v1");
        if (!db.tableExists(t)) {
            db.execScript(QStringLiteral("ALTER TABLE \"%1\" RENAME TO \"%2\"").arg(old, t));
            continue;
        }
        const QStringList newCols = columnsOf(db, t);
        const QStringList oldCols = columnsOf(db, old);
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

int version(Database &db) {
    if (!db.tableExists(QStringLiteral("schema_version")))
        return db.tableExists(QStringLiteral("ConsumeMaster")) ? -1 : 0;
    return db.scalar(QStringLiteral("select max(version) from schema_version")).toInt();
}

void migrate(Database &db) {
    // A quick look outside the write lock: a newer file is refused before anything is written.
    const int seen = version(db);
    if (seen > kCurrentVersion)
        throw DbError(QStringLiteral("数据库文件的版本(%1)高于本程序支持的版本(%2)，请使用新版本的程序打开。")
                          .arg(seen)
                          .arg(kCurrentVersion),
                      DbError::Kind::Other);
    if (seen == kCurrentVersion)
        return;
    // Whether the schema is there, and which version, is decided again inside the write
    // transaction that creates or migrates it, so two programs starting together on an empty
    // folder cannot both create it.
    Transaction tx(db);
    const int current = version(db);
    if (current < 0)
        throw DbError(QStringLiteral("数据库文件缺少版本信息，无法识别。"), DbError::Kind::Corrupt);
    if (current > kCurrentVersion)
        throw DbError(QStringLiteral("数据库文件的版本(%1)高于本程序支持的版本(%2)，请使用新版本的程序打开。")
                          .arg(current)
                          .arg(kCurrentVersion),
                      DbError::Kind::Other);
    if (current == kCurrentVersion)
        return;
    if (current == 0) {
        createCurrent(db);
        db.execScript(QStringLiteral("create table schema_version(version integer not null)"));
    } else {
        using Step = void (*)(Database &);
        static const Step steps[] = {nullptr, migrate1to2}; // steps[v] brings version v to v + 1
        for (int v = current; v < kCurrentVersion; ++v)
            steps[v](db);
        db.exec(QStringLiteral("delete from schema_version"));
    }
    db.exec(QStringLiteral("insert into schema_version(version) values(:v)"), {{QStringLiteral(":v"), kCurrentVersion}});
    tx.commit();
}

} // namespace schema
