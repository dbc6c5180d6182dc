/*
 * Places a dialog over the working area published in the context and runs its first load once.
 * showEvent sets m_shown on the first show only, then calls placeOnFirstShow and runs firstLoad
 * through guard::run under the load caption. Later shows neither move the window nor load again.
 */
#include "common/windowbase.h"

#include "app/appcontext.h"
#include "common/guard.h"

void centreOnClientArea(QWidget *w, const QRect &area) {
    if (!area.isValid())
        return;
    const int left = area.left() + (area.width() - w->width()) / 2 + 1;
    const int top = area.top() + (area.height() - w->height()) / 2;
    w->move(left, top);
}

WindowBase::WindowBase(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_loadCaption(QStringLiteral("加载数据")) {}

void WindowBase::placeOnFirstShow() {
    const QRect area = m_ctx.clientArea;
    if (!area.isValid())
        return;
    // Never larger than the working area: the window must not cover the main window's top bar.
    setMaximumSize(area.size().expandedTo(minimumSize()));
    resize(size().boundedTo(area.size()));
    centreOnClientArea(this, area);
}

void WindowBase::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    placeOnFirstShow();
    guard::run(m_ctx, m_loadCaption, [this] { firstLoad(); });
}
