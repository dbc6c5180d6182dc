/*
 * Attaches a QValidator to an ID number box: text that members::idNumberTypable refuses for the
 * given keys is rejected as Invalid, and accepted text is rewritten in place through
 * members::idNumberToStore.
 */
#include "members/idnumberedit.h"

#include <QLineEdit>
#include <QValidator>

namespace {
class IdNumberValidator : public QValidator {
public:
    IdNumberValidator(members::IdKeys keys, QObject *parent) : QValidator(parent), m_keys(keys) {}

    State validate(QString &input, int &) const override {
        if (!members::idNumberTypable(input, m_keys))
            return Invalid;
        input = members::idNumberToStore(input);
        return Acceptable;
    }

private:
    members::IdKeys m_keys;
};
} // namespace

void restrictIdNumber(QLineEdit *edit, members::IdKeys keys) {
    edit->setValidator(new IdNumberValidator(keys, edit));
}
