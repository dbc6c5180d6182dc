/*
 * Turns credit-account searches into one SQL query, sums what a credited bill still owes and lays
 * out the POS receipt body as typed lines. accounts() and amountDue() only read from the Database.
 * receiptBody() reads the bill's lines and a checkout::Result and uses itemLine() to pad each item
 * row to the header's columns.
 */
#include "frontdesk/credit.h"

#include "frontdesk/consumption.h"
#include "printing/receipt.h"

namespace credit {

// The query starts with "where 1=1" so that each optional filter can simply append " and ...".
// Leaving every filter empty lists all accounts.
RowSet accounts(Database &db, const Query &q) {
    QString sql = QStringLiteral("select ID,KHXFSN,GZKH,GZJE,XFZL,SJFKJE,KHLX,CustKH,GZSJ,CZYID,GZSM,KHFKBZ,FKSJ "
                                 "from KHGZXX where 1=1");
    Params params;
    if (!q.value.isEmpty()) {
        // The array is indexed by the numeric value of Field, so its order must stay Bill,
        // Customer, Operator, Card to match the enum's 0 to 3.
        static const char *const columns[] = {"KHXFSN", "GZKH", "CZYID", "CustKH"};
        const SqlFilter f =
            prefixFilter(QString::fromLatin1(columns[static_cast<int>(q.field)]), QStringLiteral("v"), q.value);
        sql += QStringLiteral(" and ") + f.sql;
        params.insert(params.end(), f.params.begin(), f.params.end());
    }
    if (q.byDate) {
        // Stored as "yyyy-MM-dd HH:mm:ss": the whole of the last day is before the next day's date.
        sql += QStringLiteral(" and GZSJ>=:from and GZSJ<:to");
        params.emplace_back(QStringLiteral(":from"), q.from.toString(QStringLiteral("yyyy-MM-dd")));
        // The upper bound is the day after q.to and is exclusive. A search ending on some day
        // therefore keeps a row charged at 23:59:59 that day and drops one charged at 00:00:00 on
        // the next day.
        params.emplace_back(QStringLiteral(":to"), q.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    }
    // Paid::Paid filters KHFKBZ=1 and Unpaid filters KHFKBZ=0. Ordering by KHFKBZ then puts unpaid
    // accounts first when All is chosen.
    if (q.paid != Paid::All) {
        sql += QStringLiteral(" and KHFKBZ=:paid");
        params.emplace_back(QStringLiteral(":paid"), q.paid == Paid::Paid ? 1 : 0);
    }
    sql += QStringLiteral(" order by KHFKBZ,GZSJ,ID");
    return db.query(sql, params);
}

Money amountDue(Database &db, const QString &bill) {
    // The placed lines only, as the payment counts them.
    const QVariant v = db.scalar(QStringLiteral("select sum(RealPay) from ConsumeDetail where XDFlg<>0 and "
                                                "KHConsumeSN in (select KHConsumeSN from ConsumeMaster where "
                                                "JZDH=:bill)"),
                                 {{QStringLiteral(":bill"), bill}});
    // sum() gives NULL when the bill has no placed lines, which becomes zero. The sum is read as
    // fen.
    return Money::fromFen(v.isNull() ? 0 : v.toLongLong());
}

// Name, price and quantity are padded to byte widths 15, 7 and 5, so the wide characters in a name
// count by their bytes. The amount comes last and is not padded.
QString itemLine(const QString &name, Money price, qint64 quantity, Money amount) {
    return receipt::padBytes(name.trimmed(), 15) + receipt::padBytes(price.toPlainString(), 7) +
           receipt::padBytes(QString::number(quantity), 5) + amount.toPlainString();
}

// The tenders are printed in a fixed order: credit card, voucher, cheque, cash and then member
// card, each only if it was used.
QList<PosLine> receiptBody(const QString &bill, const QString &now, const RowSet &lines, const checkout::Result &r) {
    QList<PosLine> out;
    const auto free = [&](const QString &t) { out << PosLine{PosLine::Free, t}; };
    const auto item = [&](const QString &t) { out << PosLine{PosLine::Item, t}; };
    const auto rule = [&] { out << PosLine{PosLine::Rule, {}}; };
    free(QStringLiteral("结账时间:") + now);
    free(QStringLiteral("单据号:") + bill);
    rule();
    free(QStringLiteral("消费项目       单价   数量 金额"));
    for (int i = 0; i < lines.size(); ++i) {
        // Unplaced lines are skipped, so the receipt lists the same lines that amountDue() sums.
        if (lines.value(i, QStringLiteral("XDFlg")).toInt() == 0)
            continue; // never sold, not in the amount
        const QString name = consumption::itemText(lines.value(i, QStringLiteral("ConItemName")).toString(),
                                                   lines.value(i, QStringLiteral("Rebate")).toInt(),
                                                   lines.value(i, QStringLiteral("ItemFlag")).toInt());
        item(itemLine(name, lines.money(i, QStringLiteral("Price")), lines.value(i, QStringLiteral("Num")).toLongLong(),
                      lines.money(i, QStringLiteral("RealPay"))));
    }
    rule();
    item(QStringLiteral("合    计:") + r.consumption.toString());
    item(QStringLiteral("折 扣(%):") + QString::number(r.discount));
    item(QStringLiteral("应付金额:") + r.payable.toString());
    const QString kind = QStringLiteral("支付方式:");
    const QString amount = QStringLiteral("支付金额:");
    if (r.usedCreditCard) {
        item(kind + QStringLiteral("信用卡"));
        item(amount + r.creditAmount.toString());
        item(QStringLiteral("信用卡号:") + r.creditCardNo);
    }
    if (r.usedVoucher) {
        item(kind + QStringLiteral("代金券"));
        item(amount + r.voucherAmount.toString());
    }
    if (r.usedCheque) {
        item(kind + QStringLiteral("支票"));
        item(amount + r.chequeAmount.toString());
    }
    if (r.usedCash) {
        item(kind + QStringLiteral("现金"));
        item(amount + r.cashAmount.toString());
    }
    if (r.usedCard) {
        item(kind + QStringLiteral("会员卡"));
        item(amount + r.cardAmount.toString());
        item(QStringLiteral("会员卡号:") + r.cardId);
        item(QStringLiteral("会员姓名:") + r.memberName);
        // The balance shown is the one after this payment. For example, 100.00 on the card before
        // and 30.00 paid prints 70.00.
        item(QStringLiteral("卡内余额:") + (r.balanceBefore - r.cardAmount).toString());
        item(QStringLiteral("本次积分:") + QString::number(r.points));
    }
    rule();
    item(QStringLiteral("实际支付:") + r.tendered.toString());
    item(QStringLiteral("找零金额:") + r.change.toString());
    return out;
}

} // namespace credit
