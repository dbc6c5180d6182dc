// The back-office page: four tabs of picture tiles that open the management windows.
#pragma once

#include <QWidget>

class AppContext;
class QTabWidget;
class QToolButton;
class TileRegistry;

// The back-office page: four tabs of picture tiles.
class TfrmM_MHTSZ : public QWidget {
    Q_OBJECT
public:
    TfrmM_MHTSZ(AppContext &ctx, const TileRegistry &tiles, QWidget *parent = nullptr);
    void ApplyPermissions();
    QTabWidget *pages() const { return m_tabs; }
    // Opens a tile's window once the operator's right to it passes (the refusal is shown otherwise).
    void openTile(const QString &objectName);

private:
    AppContext &m_ctx;
    const TileRegistry &m_registry;
    QTabWidget *m_tabs;
    bool m_opening = false;
};
