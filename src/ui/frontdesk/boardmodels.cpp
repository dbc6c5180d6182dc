/*
 * Two list models over plain QLists of card rows and room rows. Each setter replaces the whole
 * list inside a model reset, while HandCardModel::setState changes single cards and signals only
 * those rows. data() derives every role from the stored row, takes its pictures from boardicons
 * and its size hint from the value given to setItemSize.
 */
#include "frontdesk/boardmodels.h"

#include "frontdesk/boardicons.h"

HandCardModel::HandCardModel(QObject *parent) : QAbstractListModel(parent) {}

void HandCardModel::setCards(QList<handcards::CardRow> cards) {
    beginResetModel();
    m_cards = std::move(cards);
    endResetModel();
}

// Numbers match ignoring case. Every matching row is returned, even one already in that state, but
// dataChanged is sent only for rows whose state actually changes.
QList<int> HandCardModel::setState(const QString &no, int state) {
    QList<int> changed;
    for (int r = 0; r < m_cards.size(); ++r) {
        if (m_cards[r].no.compare(no, Qt::CaseInsensitive) != 0)
            continue;
        changed << r;
        if (m_cards[r].state == state)
            continue;
        m_cards[r].state = state;
        const QModelIndex i = index(r);
        emit dataChanged(i, i);
    }
    return changed;
}

// Returns the first match ignoring case, so with duplicate numbers the later rows are never found
// here.
int HandCardModel::rowOf(const QString &no) const {
    for (int r = 0; r < m_cards.size(); ++r)
        if (m_cards[r].no.compare(no, Qt::CaseInsensitive) == 0)
            return r;
    return -1;
}

int HandCardModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant HandCardModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_cards.size())
        return {};
    const handcards::CardRow &c = m_cards[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return c.no;
    case Qt::DecorationRole:
        return boardicons::handCard(c.state);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return c.no + QLatin1Char(' ') + handcards::stateName(c.state);
    case StateRole:
        return c.state;
    case Qt::SizeHintRole:
        // An unset size gives an empty variant, which leaves the view to use its own item size.
        return m_itemSize.isValid() ? QVariant(m_itemSize) : QVariant();
    default:
        return {};
    }
}

RoomModel::RoomModel(QObject *parent) : QAbstractListModel(parent) {}

void RoomModel::setRooms(QList<handcards::Room> rooms) {
    beginResetModel();
    m_rooms = std::move(rooms);
    endResetModel();
}

int RoomModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rooms.size());
}

QVariant RoomModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rooms.size())
        return {};
    const handcards::Room &r = m_rooms[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return r.name;
    case Qt::AccessibleTextRole:
        // A room without a name is still announced, by its number.
        return r.name.isEmpty() ? r.no : r.name;
    case Qt::ToolTipRole:
        return r.no;
    case Qt::DecorationRole:
        // The picture follows the row's position, not the room number, so reordering the rooms
        // changes their colours.
        return boardicons::room(index.row());
    case Qt::SizeHintRole:
        return m_itemSize.isValid() ? QVariant(m_itemSize) : QVariant();
    default:
        return {};
    }
}
