#pragma once

#include <QHash>
#include <QString>

#include <functional>

class AppContext;
class QWidget;

// What each back-office tile opens, by the tile's objectName. Subsystems add their windows in
// registerAllTiles(); a tile with no entry is shown and enabled by permission and, clicked, says
// that its window is not open yet.
class TileRegistry {
public:
    using Opener = std::function<void(AppContext &, QWidget *parent)>;
    void add(const QString &tile, Opener opener) { m_openers.insert(tile, std::move(opener)); }
    Opener find(const QString &tile) const { return m_openers.value(tile); }
    bool contains(const QString &tile) const { return m_openers.contains(tile); }

private:
    QHash<QString, Opener> m_openers;
};

void registerAllTiles(TileRegistry &registry);
void registerPremisesTiles(TileRegistry &registry);
void registerCatalogueTiles(TileRegistry &registry);
void registerReportTiles(TileRegistry &registry);
void registerAttendantTiles(TileRegistry &registry);
void registerPrintingTiles(TileRegistry &registry);
void registerMemberTiles(TileRegistry &registry);
void registerCardTiles(TileRegistry &registry);
void registerCardLifeTiles(TileRegistry &registry);
void registerCardIssueTiles(TileRegistry &registry);
void registerSysParamTiles(TileRegistry &registry);
void registerOplogViewTiles(TileRegistry &registry);
void registerBackupTiles(TileRegistry &registry);
void registerOperatorTiles(TileRegistry &registry);
void registerSmsSendTiles(TileRegistry &registry);
void registerSalesReportTiles(TileRegistry &registry);
void registerBillReportTiles(TileRegistry &registry);
void registerSmsAccountTiles(TileRegistry &registry);
