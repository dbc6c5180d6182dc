// The back-office page: four tabs of picture tiles that open the management windows.
#include "app/uM_MHTSZ.h"

#include "app/appcontext.h"
#include "app/navigation.h"
#include "app/prompts.h"
#include "app/tileicon.h"
#include "app/tileregistry.h"
#include "common/guard.h"
#include "common/outcomeview.h"

#include <QGridLayout>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolButton>

namespace {
const QColor kTabColors[] = {QColor(0x2E, 0x86, 0xC1), QColor(0x17, 0xA5, 0x89), QColor(0xCA, 0x6F, 0x1E),
                             QColor(0x88, 0x4E, 0xA0)};
}

TfrmM_MHTSZ::TfrmM_MHTSZ(AppContext &ctx, const TileRegistry &tiles, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_registry(tiles), m_tabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("TfrmM_MHTSZ"));
    setAutoFillBackground(true);
    m_tabs->setObjectName(QStringLiteral("PageControl1"));
    m_tabs->setTabPosition(QTabWidget::South);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_tabs);

    const QStringList captions = navigation::tabCaptions();
    QVector<QGridLayout *> grids;
    for (int t = 0; t < captions.size(); ++t) {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tabPage%1").arg(t + 1));
        auto *outer = new QVBoxLayout(page);
        outer->setContentsMargins(40, 30, 40, 30);
        auto *heading = new QLabel(captions[t], page);
        heading->setObjectName(QStringLiteral("pageHeading"));
        outer->addWidget(heading);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(28);
        grid->setVerticalSpacing(22);
        outer->addLayout(grid);
        outer->addStretch();
        grids << grid;
        m_tabs->addTab(page, captions[t]);
    }
    QVector<int> counts(captions.size(), 0);
    QVector<QString> usedGlyphs(captions.size());
    for (const navigation::Tile &tile : navigation::backOfficeTiles()) {
        auto *b = new QToolButton;
        b->setObjectName(tile.objectName);
        b->setText(tile.caption);
        b->setAccessibleName(tile.caption);
        b->setToolTip(tile.caption);
        // The badge shows the caption's first character not yet used on the same tab.
        QChar glyph = tile.caption.at(0);
        for (const QChar c : tile.caption)
            if (!usedGlyphs[tile.tab].contains(c) && c.isLetter()) {
                glyph = c;
                break;
            }
        usedGlyphs[tile.tab] += glyph;
        b->setIcon(tileIcon(QString(glyph), kTabColors[tile.tab]));
        b->setIconSize(QSize(64, 64));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFixedSize(132, 112);
        b->setProperty("tile", true);
        const QString name = tile.objectName;
        connect(b, &QToolButton::clicked, this, [this, name] { openTile(name); });
        const int n = counts[tile.tab]++;
        grids[tile.tab]->addWidget(b, n / 6, n % 6);
    }
    for (QGridLayout *g : grids)
        g->setColumnStretch(6, 1);
}

void TfrmM_MHTSZ::ApplyPermissions() {
    for (const navigation::Tile &tile : navigation::backOfficeTiles())
        if (auto *b = findChild<QToolButton *>(tile.objectName))
            b->setEnabled(navigation::tileEnabled(m_ctx, tile));
}

void TfrmM_MHTSZ::openTile(const QString &objectName) {
    // One window at a time from the tiles: a second click (a double-click's second half) that
    // arrives while the first one's window loads or runs is dropped, not queued for later.
    if (m_opening)
        return;
    const QScopedValueRollback<bool> opening(m_opening, true);
    // The right is checked when the tile is used, not only when it was enabled: the page may have
    // been built for another operator.
    for (const navigation::Tile &tile : navigation::backOfficeTiles()) {
        if (tile.objectName != objectName)
            continue;
        if (!outcome::show(m_ctx, this, navigation::permit(m_ctx, tile.code)))
            return;
        if (!navigation::tileEnabled(m_ctx, tile))
            return; // the stock query while stock keeping is off
    }
    const auto opener = m_registry.find(objectName);
    if (!opener) {
        // A tile whose window is not built yet says so rather than doing nothing.
        m_ctx.prompts->info(QStringLiteral("该功能尚未开放。"));
        return;
    }
    guard::run(m_ctx, QStringLiteral("打开窗口"), [&] { opener(m_ctx, window()); });
}
