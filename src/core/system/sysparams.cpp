/*
 * Reads the settings rows in TXSZ into Values and saves each page of the parameter window. A
 * missing or unreadable row keeps the struct default. Each save parses the box text and refuses
 * bad input before writing anything. It then upserts its name/value rows through writeRow in one
 * Transaction. Only after that block closes is ctx.settings rebuilt from the database, so memory
 * reflects only committed rows.
 */
#include "system/sysparams.h"

#include "app/appcontext.h"
#include "app/database.h"
#include "app/settings.h"

#include <QDir>

#include <optional>

namespace sysparams {

namespace {
// Only digits: the copy boxes take nothing else, and an empty box is no count.
std::optional<int> copies(const QString &text) {
    // At most six digits, so the largest count is 999999 and toInt cannot overflow. " 2 " gives 2
    // and "0" gives 0; "-1", "1.5" and "" give nothing.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 6)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return t.toInt();
}

void writeRow(Database &db, const QString &name, const QString &value) {
    const Params p{{QStringLiteral(":TX_Name"), name}, {QStringLiteral(":TX_Value"), value}};
    // An upsert: the row is looked up by name first. p.front() is the :TX_Name binding alone, then
    // the update or insert uses both bindings.
    const bool exists =
        !db.query(QStringLiteral("select TX_Name from TXSZ where TX_Name=:TX_Name"), {p.front()}).isEmpty();
    if (exists)
        db.exec(QStringLiteral("Update TXSZ set TX_Value=:TX_Value where TX_Name=:TX_Name"), p);
    else
        db.exec(QStringLiteral("Insert Into TXSZ(TX_Name,TX_Value) Values(:TX_Name,:TX_Value)"), p);
}

QString yesNo(bool on) {
    // The same kYes/kNo strings that read() compares against.
    return on ? settings::kYes : settings::kNo;
}

// Writes the rows in one transaction (joining one the caller has open), then loads what was
// committed into the settings every window reads.
void store(AppContext &ctx, const std::vector<std::pair<QString, QString>> &rows) {
    Database &db = ctx.database();
    {
        Transaction tx(db);
        for (const auto &[name, value] : rows)
            writeRow(db, name, value);
        tx.commit();
    }
    // Reached only if every write and the commit succeeded; an exception from writeRow leaves
    // ctx.settings as it was.
    ctx.settings = settings::LoadSysSettings(db, ctx.appDir);
}
} // namespace

Values read(Database &db) {
    Values v;
    QString text;
    if (settings::readTx(db, settings::kConsumeCopies, text))
        v.consumeCopies = copies(text).value_or(v.consumeCopies);
    if (settings::readTx(db, settings::kRechargeCopies, text))
        v.rechargeCopies = copies(text).value_or(v.rechargeCopies);
    if (settings::readTx(db, settings::kLowBalance, text))
        v.lowBalance = Money::parse(text.trimmed()).value_or(v.lowBalance);
    // Auto backup and stock keeping are on only when their row exists and holds kYes.
    v.autoBackup = settings::readTx(db, settings::kAutoBackup, text) && text == settings::kYes;
    v.backupFolder = settings::readTx(db, settings::kBackupFolder, text) ? text : QString();
    v.stockKeeping = settings::readTx(db, settings::kStockKeeping, text) && text == settings::kYes;
    // Card passwords are the opposite case: on when the row is missing, off only when a row holds
    // something other than kYes.
    v.cardPasswords = !settings::readTx(db, settings::kCardPasswords, text) || text == settings::kYes;
    return v;
}

QString defaultBackupFolder(const QString &appDir) {
    return QDir(appDir).filePath(QStringLiteral("backup"));
}

Outcome saveCopies(AppContext &ctx, const QString &consumeText, const QString &rechargeText) {
    // The consume box is checked before the recharge box, and nothing is stored unless both are
    // valid; each refusal focuses its own box.
    const auto consume = copies(consumeText);
    if (!consume)
        return Outcome::refuse(QStringLiteral("打印页数输入不正确。"), QStringLiteral("fedtxfys"),
                               Prompts::Icon::Error);
    const auto recharge = copies(rechargeText);
    if (!recharge)
        return Outcome::refuse(QStringLiteral("打印页数输入不正确。"), QStringLiteral("fedtczys"),
                               Prompts::Icon::Error);
    store(ctx, {{settings::kConsumeCopies, QString::number(*consume)},
                {settings::kRechargeCopies, QString::number(*recharge)}});
    return Outcome::success(QStringLiteral("打印页数设置完成!"));
}

Outcome saveLowBalance(AppContext &ctx, const QString &text) {
    const auto amount = Money::parse(text.trimmed());
    // Zero is accepted as a threshold; negative or unparsable text is refused.
    if (!amount || amount->isNegative())
        return Outcome::refuse(QStringLiteral("余额输入不正确。"), QStringLiteral("fedtje"), Prompts::Icon::Error);
    store(ctx, {{settings::kLowBalance, amount->toString()}});
    return Outcome::success(QStringLiteral("余额不足提醒设置完成!"));
}

Outcome saveBackup(AppContext &ctx, bool autoBackup, const QString &folder) {
    // The folder is stored only while auto backup is on; turning it off stores an empty folder.
    // The folder text itself is not checked.
    store(ctx,
          {{settings::kAutoBackup, yesNo(autoBackup)}, {settings::kBackupFolder, autoBackup ? folder : QString()}});
    return Outcome::success(QStringLiteral("路径备份设置完成!"));
}

Outcome saveStockKeeping(AppContext &ctx, bool on) {
    store(ctx, {{settings::kStockKeeping, yesNo(on)}});
    return Outcome::success(on ? QStringLiteral("设置完成，库存已启用!") : QStringLiteral("设置完成，库存已取消!"));
}

Outcome saveCardPasswords(AppContext &ctx, bool on) {
    store(ctx, {{settings::kCardPasswords, yesNo(on)}});
    return Outcome::success(on ? QStringLiteral("设置完成，卡密码功能已启用!")
                               : QStringLiteral("设置完成，卡密码功能已取消!"));
}

} // namespace sysparams
