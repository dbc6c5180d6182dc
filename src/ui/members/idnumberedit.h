// The key filter of an ID number box (证件号码), shared by the member dialog and card issue.
#pragma once

#include "members/members.h"

class QLineEdit;

// Lets the box hold only what members::idNumberTypable allows: a key that would break it is
// swallowed, a typed "x" becomes "X".
void restrictIdNumber(QLineEdit *edit, members::IdKeys keys);
