// The room settings window: the rooms of the centre.
#include "catalogue/uxt_FJSZ.h"

#include "app/appcontext.h"
#include "catalogue/premises.h"
#include "common/forms.h"
#include "common/masteredit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Rooms are edited through MasterEdit with no filter: R_No is the key field, and the name and
// remark are edit fields.
Tfrmxt_FJSZ::Tfrmxt_FJSZ(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("Tfrmxt_FJSZ"));
    setWindowTitle(QStringLiteral("房间设置"));
    m_master = new MasterEdit(ctx,
                              {{QStringLiteral("房间编号"), QStringLiteral("R_No")},
                               {QStringLiteral("房间类型"), QStringLiteral("R_Name")},
                               {QStringLiteral("房间说明"), QStringLiteral("BZ")}},
                              this);
    m_no = forms::lineEdit(QStringLiteral("edtR_No"), this);
    m_no->setMaxLength(6);
    m_name = forms::lineEdit(QStringLiteral("edtR_Name"), this);
    m_name->setMaxLength(20);
    m_bz = forms::lineEdit(QStringLiteral("edtBZ"), this);
    m_bz->setMaxLength(40);
    QGridLayout *g = m_master->editLayout();
    forms::addRow(g, 0, 0, QStringLiteral("房间编号："), m_no);
    forms::addRow(g, 0, 1, QStringLiteral("房间名称："), m_name);
    // The remark's label is placed directly, and the field spans columns 1 to 3, the full width
    // under the number and name pairs.
    g->addWidget(forms::label(QStringLiteral("房间说明："), m_bz), 1, 0, Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(m_bz, 1, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    m_master->bindKey(m_no, QStringLiteral("R_No"));
    m_master->bindEdit(m_name, QStringLiteral("R_Name"));
    m_master->bindEdit(m_bz, QStringLiteral("BZ"));
    m_master->setModifyFocus(m_name);
    // The callbacks read the edit fields when called. The adding flag chooses addRoom or
    // modifyRoom, and delete passes the flag and the typed number on to deleteRoom.
    m_master->setHandlers([this] { return premises::loadRooms(m_ctx.database()); },
                          [this](bool adding, const MasterEdit::Confirm &confirm) {
                              const premises::Room room{m_no->text(), m_name->text(), m_bz->text()};
                              return adding ? premises::addRoom(m_ctx.database(), room, confirm)
                                            : premises::modifyRoom(m_ctx.database(), room, confirm);
                          },
                          [this](bool adding, const MasterEdit::Confirm &confirm) {
                              return premises::deleteRoom(m_ctx.database(), adding, m_no->text(), confirm);
                          });

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(12, 12, 12, 12);
    v->addWidget(m_master);
    resize(560, 440);
}

// Runs the base show handling first, then reloads the rows each time the window is shown, so the
// list reflects changes made while it was hidden.
void Tfrmxt_FJSZ::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    m_master->reload();
}
