// Opening the SMS account window from the send windows.
#pragma once

class AppContext;
class QWidget;

// Opens the SMS account window (TfrmdxUserReg) modally; true when the operator registered the account there.
bool ShowSmsAccount(AppContext &ctx, QWidget *parent);
