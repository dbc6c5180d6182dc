// The hand card settings window: hand cards and their rooms, with a room filter.
#include "catalogue/uxt_CZSZ.h"

#include "app/appcontext.h"
#include "catalogue/premises.h"
#include "common/forms.h"
#include "common/guard.h"
#include "common/masteredit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Always entry 0 of the filter combo. applyFilter recognises it by its index, not by this text.
const QString kAllRooms = QStringLiteral("所有房间");
}

Tfrmxt_CZSZ::Tfrmxt_CZSZ(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmxt_CZSZ"));
    setWindowTitle(QStringLiteral("手牌设置"));
    m_filter = forms::comboBox(QStringLiteral("cmbFJCX"), this);
    m_filter->setMinimumWidth(140);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(forms::label(QStringLiteral("按房间过滤："), m_filter, this));
    filterRow->addWidget(m_filter);
    filterRow->addStretch();

    // Each pair gives a column caption and its row field. The same field names are bound to the
    // edit widgets below.
    m_master = new MasterEdit(ctx,
                              {{QStringLiteral("手牌号"), QStringLiteral("SP_No")},
                               {QStringLiteral("手牌名"), QStringLiteral("SP_Name")},
                               {QStringLiteral("所在房间"), QStringLiteral("R_No")},
                               {QStringLiteral("说明"), QStringLiteral("BZ")}},
                              this);
    m_no = forms::lineEdit(QStringLiteral("edtSP_No"), this);
    m_no->setMaxLength(8);
    m_name = forms::lineEdit(QStringLiteral("edtSP_Name"), this);
    m_name->setMaxLength(8);
    m_room = forms::comboBox(QStringLiteral("cmbRoom"), this);
    m_bz = forms::lineEdit(QStringLiteral("edtBZ"), this);
    m_bz->setMaxLength(30);
    QGridLayout *g = m_master->editLayout();
    forms::addRow(g, 0, 0, QStringLiteral("手牌编号："), m_no);
    forms::addRow(g, 0, 1, QStringLiteral("手牌名称："), m_name);
    forms::addRow(g, 1, 0, QStringLiteral("所在房间："), m_room);
    forms::addRow(g, 1, 1, QStringLiteral("手牌说明："), m_bz);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // SP_No is bound as the key and the other three fields as edits. When modifying, focus starts
    // at the room.
    m_master->bindKey(m_no, QStringLiteral("SP_No"));
    m_master->bindEdit(m_name, QStringLiteral("SP_Name"));
    m_master->bindEdit(m_room, QStringLiteral("R_No"));
    m_master->bindEdit(m_bz, QStringLiteral("BZ"));
    m_master->setModifyFocus(m_room);
    // The three callbacks load the rows, save one card and delete one card. Each reads the edit
    // widgets at the moment it is called, not when it is set up.
    m_master->setHandlers([this] { return premises::loadHandCards(m_ctx.database()); },
                          [this](bool adding, const MasterEdit::Confirm &confirm) {
                              // The room is taken as listed; a card with no room picked has none.
                              const QString room = m_room->currentIndex() >= 0 ? m_room->currentText() : QString();
                              const premises::HandCard card{m_no->text(), m_name->text(), room, m_bz->text()};
                              return adding ? premises::addHandCard(m_ctx.database(), card, confirm)
                                            : premises::modifyHandCard(m_ctx.database(), card, confirm);
                          },
                          [this](bool adding, const MasterEdit::Confirm &confirm) {
                              // The adding flag and the typed number go to deleteHandCard, which
                              // decides what happens in each case.
                              return premises::deleteHandCard(m_ctx.database(), adding, m_no->text(), confirm);
                          });
    // A pick in the filter combo only swaps the row predicate and does not reload.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] { applyFilter(); });

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 12);
    v->addLayout(filterRow);
    v->addWidget(m_master, 1);
    resize(620, 480);
}

// Both room lists are rebuilt on every show, so rooms changed since the last show appear. If
// guard::run fails, rooms stays empty: the filter then holds only the all-rooms entry and the room
// combo is empty.
void Tfrmxt_CZSZ::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    QStringList rooms;
    guard::run(m_ctx, QStringLiteral("读取房间"), [&] { rooms = premises::roomNumbers(m_ctx.database()); });
    {
        // Without the blocker, clear, addItem and setCurrentIndex would fire currentIndexChanged
        // and run applyFilter against a half-built list. The filter is reset explicitly further
        // down instead.
        const QSignalBlocker block(m_filter);
        m_filter->clear();
        m_filter->addItem(kAllRooms);
        m_filter->addItems(rooms);
        m_filter->setCurrentIndex(0);
    }
    m_room->clear();
    m_room->addItems(rooms);
    // Index -1 leaves no room picked, which the save handler turns into an empty room.
    m_room->setCurrentIndex(-1);
    // The old predicate is dropped before the reload, so the list matches the combo, which is back
    // at the all-rooms entry.
    m_master->setFilter(nullptr);
    m_master->reload();
}

// Index 0 (all rooms) and -1 (an empty combo) both remove the filter. Otherwise, a row stays only
// if its R_No equals the picked room ignoring case; for example, picking "a01" keeps rows with
// "A01". The lambda keeps its own copy of the room text.
void Tfrmxt_CZSZ::applyFilter() {
    if (m_filter->currentIndex() <= 0) {
        m_master->setFilter(nullptr);
        return;
    }
    const QString room = m_filter->currentText();
    m_master->setFilter([room](const RowSet &rows, int row) {
        return rows.value(row, QStringLiteral("R_No")).toString().compare(room, Qt::CaseInsensitive) == 0;
    });
}
