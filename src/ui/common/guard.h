#pragma once

#include <QString>

#include <exception>
#include <functional>

class AppContext;
class Prompts;
class QWidget;

// The one error path of the windows: an action or a load that throws is stopped here, logged to
// the failure log with the engine's text and the statement (never a bound value), and the operator
// sees one fixed message naming what failed. The window stays open and the program goes on.
namespace guard {

// "<what>失败：数据库操作出错，操作未完成。" and a line saying what kind of failure it was.
QString messageFor(const QString &what, std::exception_ptr error);

// Logs the failure and shows the message through the prompts.
void report(Prompts &prompts, const QString &what, std::exception_ptr error);

// Logs the failure only, for a failure the operator is told about otherwise (or that leaves the
// screen as it was and must still leave its line).
void logOnly(const QString &what, std::exception_ptr error);

// Runs fn; false when it threw (the failure has then been logged and shown).
bool run(AppContext &ctx, const QString &what, const std::function<void()> &fn);
// The same for code that has no application context: the message is a Qt message box.
bool run(const QString &what, const std::function<void()> &fn, QWidget *parent = nullptr);

} // namespace guard
