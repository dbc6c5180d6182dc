// Opening the SMS account window from the send windows.
#include "sms/smsaccountopen.h"

// Stand-in until the SMS account window is built: that window's own entry takes the place of this
// definition, so the send windows open it without change. Until then nothing opens and nothing
// is registered.
bool ShowSmsAccount(AppContext &, QWidget *) {
    return false;
}
