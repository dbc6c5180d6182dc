/*
 * Turns an exception thrown by an action into a log entry and a fixed two-line message. Both log
 * and kindOf rethrow the stored exception to learn whether it is a DbError; log also writes it,
 * while kindOf only reads its kind, so messageFor can build the text without logging. report and
 * both run overloads log first and then show text(): one through Prompts, the other through a
 * QMessageBox when there is no context. Any exception that is not a DbError counts as Kind::Other.
 */
#include "common/guard.h"

#include "app/appcontext.h"
#include "app/database.h"
#include "app/errorlog.h"
#include "app/prompts.h"

#include <QMessageBox>

namespace guard {
namespace {
// The second line of the message: Other, and any kind not listed, falls through to the generic
// line that points to the error log.
QString kindLine(DbError::Kind kind) {
    switch (kind) {
    case DbError::Kind::Busy:
        return QStringLiteral("数据库正被其他程序占用，请稍后再试。");
    case DbError::Kind::Corrupt:
        return QStringLiteral("数据库文件已损坏或密码不匹配。");
    case DbError::Kind::IO:
        return QStringLiteral("磁盘或文件读写失败，请检查磁盘空间和权限。");
    case DbError::Kind::Constraint:
        return QStringLiteral("数据与已有记录冲突。");
    case DbError::Kind::Other:
        break;
    }
    return QStringLiteral("详细信息已记入错误日志。");
}

// Writes the failure to the log and returns the kind of database failure it was.
DbError::Kind log(const QString &what, std::exception_ptr error) {
    // Rethrowing is the only way to look inside an exception_ptr. DbError is caught first so that
    // its kind is kept; every other type is logged and reported as Other.
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        errorlog::write(what, e);
        return e.kind();
    } catch (const std::exception &e) {
        // what() is read as local 8-bit text.
        errorlog::write(what, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        errorlog::write(what, QStringLiteral("unknown exception"));
    }
    return DbError::Kind::Other;
}

// Makes the same DbError test as log but writes nothing, for messageFor, which only builds the
// text.
DbError::Kind kindOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const DbError &e) {
        return e.kind();
    } catch (...) {
    }
    return DbError::Kind::Other;
}

QString text(const QString &what, DbError::Kind kind) {
    // For example, "保存" with Busy gives "保存失败：数据库操作出错，操作未完成。", a line break, then the busy line.
    return QStringLiteral("%1失败：数据库操作出错，操作未完成。").arg(what) + QLatin1Char('\n') + kindLine(kind);
}
} // namespace

QString messageFor(const QString &what, std::exception_ptr error) {
    return text(what, kindOf(error));
}

void logOnly(const QString &what, std::exception_ptr error) {
    log(what, error);
}

void report(Prompts &prompts, const QString &what, std::exception_ptr error) {
    const DbError::Kind kind = log(what, error);
    prompts.message(QStringLiteral("提示"), Prompts::Icon::Error, text(what, kind));
}

// True only when fn returns normally; an exception of any type is caught, logged, shown through
// ctx.prompts, and false is returned.
bool run(AppContext &ctx, const QString &what, const std::function<void()> &fn) {
    try {
        fn();
        return true;
    } catch (...) {
        report(*ctx.prompts, what, std::current_exception());
    }
    return false;
}

bool run(const QString &what, const std::function<void()> &fn, QWidget *parent) {
    try {
        fn();
        return true;
    } catch (...) {
        const DbError::Kind kind = log(what, std::current_exception());
        // A local modal box over parent; exec blocks until it is dismissed.
        QMessageBox box(QMessageBox::Critical, QStringLiteral("提示"), text(what, kind), QMessageBox::Ok, parent);
        box.exec();
    }
    return false;
}

} // namespace guard
