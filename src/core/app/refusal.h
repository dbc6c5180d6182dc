#pragma once

#include "app/database.h"
#include "app/prompts.h"

#include <QString>

#include <functional>

// The outcome of a core operation: success, or a refusal carrying the exact text to show, the
// icon, and the objectName of the control that takes the focus.
struct Outcome {
    bool ok = true;
    QString message;
    Prompts::Icon icon = Prompts::Icon::Information;
    QString focus;
    QString value; // a result the caller reads on success

    static Outcome success(QString msg = {}) { return {true, std::move(msg), Prompts::Icon::Information, {}, {}}; }
    static Outcome refuse(QString msg, QString focusOn = {}, Prompts::Icon icon = Prompts::Icon::Information) {
        return {false, std::move(msg), icon, std::move(focusOn), {}};
    }
    // The operator answered No: nothing to show.
    static Outcome declined() { return refuse(QString()); }
    explicit operator bool() const { return ok; }
};

// How core asks the operator a Yes/No question before a write: the window passes one that asks
// through Prompts, tests pass one that records the question and answers. Asked once the checks
// that come before it pass; a No gives Outcome::declined().
using Confirm = std::function<bool(const QString &question)>;

class Database;
// Runs one statement; success carries done, a database error becomes the refusal failed.
Outcome execOutcome(Database &db, const QString &sql, const Params &params, const QString &done, const QString &failed);
