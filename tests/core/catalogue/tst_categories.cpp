/*
 * Tests categories::add, modify and remove against ItemFL on a fresh TestApp database. Each call
 * takes a confirmation callback. Asked records every question and returns a set answer, so the
 * tests can see whether a question was asked and what declining does. Rows are compared as whole
 * FLH, FLM, FLLB triples through all, so trimming and the stored flag are checked together.
 * Database failures are reached with refuseWrites and must leave the table unchanged.
 */
#include "testsupport.h"

#include "app/database.h"
#include "catalogue/categories.h"

#include <QTest>

namespace {

// The returned lambda captures this, so the Asked object must outlive every call that uses its
// confirm().
struct Asked {
    bool answer = true;
    QStringList questions;
    categories::Confirm confirm() {
        return [this](const QString &q) {
            questions << q;
            return answer;
        };
    }
};

void addCategory(Database &db, const QString &code, const QString &name, int flag) {
    db.exec(QStringLiteral("insert into ItemFL(FLH,FLM,FLLB) values(:c,:n,:f)"),
            {{QStringLiteral(":c"), code}, {QStringLiteral(":n"), name}, {QStringLiteral(":f"), flag}});
}

// Seeds one ConsumeItemInfo row in the given category; remove uses such rows to decide whether a
// category is still in use.
void addItem(Database &db, const QString &category) {
    db.exec(QStringLiteral("insert into ConsumeItemInfo(ItemFL,Description) values(:c,'搓背')"),
            {{QStringLiteral(":c"), category}});
}

using Rows = QVector<QVector<QVariant>>;

// Returns the raw ItemFL rows so they can be compared, order included, with an expected list.
Rows all(Database &db) {
    return db.query(QStringLiteral("select FLH,FLM,FLLB from ItemFL")).rows;
}

} // namespace

class TestCategories : public QObject {
    Q_OBJECT
private slots:
    void add_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Blank and duplicate codes are refused before any question is asked. The code is trimmed
        // both for the duplicate check and when it is stored.
        QTest::newRow("blank code") << "  "
                                    << "请填写分类编号!"
                                    << "edtFLH";
        QTest::newRow("duplicate") << "01"
                                   << "该分类号已经存在!"
                                   << "edtFLH";
        QTest::newRow("duplicate with blanks") << " 01 "
                                               << "该分类号已经存在!"
                                               << "edtFLH";
        QTest::newRow("new, trimmed") << " 02 "
                                      << "增加分类成功!"
                                      << "";
        // A quote in the code is stored as data.
        QTest::newRow("quote is data") << "0'2"
                                       << "增加分类成功!"
                                       << "";
    }
    void add() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestApp app;
        addCategory(app.db(), QStringLiteral("01"), QStringLiteral("洗浴"), 1);
        Asked ask;
        // The name " 饮料 " is stored trimmed, and true is stored as FLLB 1.
        const Outcome o = categories::add(app.db(), {code, QStringLiteral(" 饮料 "), true}, ask.confirm());
        QCOMPARE(o.message, message);
        QCOMPARE(o.focus, focus);
        // The question is asked only after validation passes, so the refused rows expect no
        // questions.
        QCOMPARE(ask.questions, o.ok ? QStringList{QStringLiteral("确认要增加分类吗?")} : QStringList{});
        Rows expected{{QStringLiteral("01"), QStringLiteral("洗浴"), 1}};
        if (o.ok)
            expected.append({code.trimmed(), QStringLiteral("饮料"), 1});
        QCOMPARE(all(app.db()), expected);
    }

    void addStoresGoodsFlagAndAcceptsEmptyName() {
        TestApp app;
        Asked ask;
        QVERIFY(categories::add(app.db(), {QStringLiteral("03"), QString(), false}, ask.confirm()).ok);
        QCOMPARE(all(app.db()), (Rows{{QStringLiteral("03"), QString(), 0}}));
        // With answer false, add returns not ok with an empty message and stores nothing.
        ask.answer = false;
        const Outcome o = categories::add(app.db(), {QStringLiteral("04"), QString(), false}, ask.confirm());
        QVERIFY(!o.ok && o.message.isEmpty());
        QCOMPARE(all(app.db()).size(), 1);
    }

    // Name and flag change; the code only picks the row, so it can never be changed.
    void modify_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        // The code is trimmed to find the row. A blank code, or one with no row, is refused
        // without asking.
        QTest::newRow("blank code") << " "
                                    << "请选择要修改的分类编号!";
        QTest::newRow("another code") << "09"
                                      << "该分类号不存在!";
        QTest::newRow("same code, blanks") << " 01 "
                                           << "修改分类信息成功!";
    }
    void modify() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        TestApp app;
        addCategory(app.db(), QStringLiteral("01"), QStringLiteral("洗浴"), 1);
        addItem(app.db(), QStringLiteral("01"));
        Asked ask;
        const Outcome o = categories::modify(app.db(), {code, QStringLiteral(" 足疗 "), false}, ask.confirm());
        QCOMPARE(o.message, message);
        QCOMPARE(ask.questions, o.ok ? QStringList{QStringLiteral("确认要修改该分类名吗?")} : QStringList{});
        QCOMPARE(all(app.db()),
                 (Rows{{QStringLiteral("01"), o.ok ? QStringLiteral("足疗") : QStringLiteral("洗浴"), o.ok ? 0 : 1}}));
        // Items keep ItemFL 01 after the rename.
        QCOMPARE(app.db().scalar(QStringLiteral("select ItemFL from ConsumeItemInfo")).toString(),
                 QStringLiteral("01"));
    }

    void remove_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("itemCategory"); // empty: no item
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");
        // While adding, remove is refused before any question is asked; a blank code is refused
        // the same way.
        QTest::newRow("while adding") << true << "01"
                                      << ""
                                      << "正在增加分类，不可执行删除操作!" << false;
        QTest::newRow("blank") << false << " "
                               << ""
                               << "请选择要删除的分类!" << false;
        // For an unknown code the question is asked before the refusal, unlike in add and modify.
        QTest::newRow("unknown") << false << "09"
                                 << ""
                                 << "该分类号不存在!" << true;
        // An item in the category blocks removal even after the user confirms. Items in another
        // category do not block it, and a code with blanks is trimmed first.
        QTest::newRow("has items") << false << "01"
                                   << "01"
                                   << "该分类下已经设置了商品，不能删除!" << true;
        QTest::newRow("items elsewhere") << false << " 01 "
                                         << "02"
                                         << "分类删除成功!" << true;
        QTest::newRow("no items") << false << "01"
                                  << ""
                                  << "分类删除成功!" << true;
    }
    void remove() {
        QFETCH(bool, adding);
        QFETCH(QString, code);
        QFETCH(QString, itemCategory);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        TestApp app;
        addCategory(app.db(), QStringLiteral("01"), QStringLiteral("洗浴"), 1);
        addCategory(app.db(), QStringLiteral("02"), QStringLiteral("饮料"), 0);
        if (!itemCategory.isEmpty())
            addItem(app.db(), itemCategory);
        Asked ask;
        const Outcome o = categories::remove(app.db(), adding, code, ask.confirm());
        QCOMPARE(o.message, message);
        QCOMPARE(ask.questions, asked ? QStringList{QStringLiteral("确认要删除该分类吗?")} : QStringList{});
        // Removal deletes only the category row; the item row count is unchanged either way.
        QCOMPARE(all(app.db()).size(), o.ok ? 1 : 2);
        QCOMPARE(app.db().scalar(QStringLiteral("select count(*) from ConsumeItemInfo")).toInt(),
                 itemCategory.isEmpty() ? 0 : 1);
    }

    void databaseErrorsGiveFailureTexts() {
        TestApp app;
        addCategory(app.db(), QStringLiteral("01"), QStringLiteral("洗浴"), 1);
        // Insert, update and delete on ItemFL are all refused. ask.answer stays true, so each call
        // gets past its confirmation to the failing write.
        for (const char *op : {"insert", "update", "delete"})
            app.refuseWrites(QStringLiteral("ItemFL"), QLatin1String(op), QStringLiteral("locked"));
        Asked ask;
        QCOMPARE(categories::add(app.db(), {QStringLiteral("02"), {}, false}, ask.confirm()).message,
                 QStringLiteral("增加分类失败!"));
        QCOMPARE(categories::modify(app.db(), {QStringLiteral("01"), {}, false}, ask.confirm()).message,
                 QStringLiteral("修改分类信息失败!"));
        QCOMPARE(categories::remove(app.db(), false, QStringLiteral("01"), ask.confirm()).message,
                 QStringLiteral("分类删除失败!"));
        // After the three failures ItemFL still holds only the seeded row.
        QCOMPARE(all(app.db()), (Rows{{QStringLiteral("01"), QStringLiteral("洗浴"), 1}}));
    }
};

QTEST_GUILESS_MAIN(TestCategories)
#include "tst_categories.moc"
