#include "frontdesk/uxf_KXF.h"

#include "app/appcontext.h"
#include "app/prompts.h"

// Replaced by the consumption window.
int ShowConsumption(AppContext &ctx, const QString &, QWidget *) {
    ctx.prompts->info(QStringLiteral("该功能尚未开放。"));
    return -1;
}
