#pragma once

#include <QDialog>

class AppContext;

// Centres a window on the main window's working area when one has been published:
// left = area left + (area width - width) / 2 + 1, top = area top + (area height - height) / 2.
void centreOnClientArea(QWidget *w, const QRect &area);

// A window opened over the main window's working area (ctx.clientArea). On its first show it fits
// itself into that area and centres on it, then does its first load once, through the guard.
class WindowBase : public QDialog {
    Q_OBJECT
public:
    explicit WindowBase(AppContext &ctx, QWidget *parent = nullptr);
    AppContext &context() const { return m_ctx; }

protected:
    // The first load; a failure is reported as "<loadCaption>失败" and leaves the window open.
    virtual void firstLoad() {}
    // Called on the first show before the load; the default fits and centres on the working area.
    virtual void placeOnFirstShow();
    void setLoadCaption(const QString &caption) { m_loadCaption = caption; }
    void showEvent(QShowEvent *e) override;

    AppContext &m_ctx;

private:
    QString m_loadCaption;
    bool m_shown = false;
};
