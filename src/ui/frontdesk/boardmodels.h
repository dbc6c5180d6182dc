#pragma once

#include "frontdesk/handcards.h"

#include <QAbstractListModel>
#include <QList>
#include <QSize>

// The board's hand cards as one list model: a centre's two thousand cards are rows, not widgets.
// DisplayRole the number, DecorationRole the state's tag, AccessibleTextRole "number state".
class HandCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { StateRole = Qt::UserRole + 1 };
    explicit HandCardModel(QObject *parent = nullptr);

    void setCards(QList<handcards::CardRow> cards);
    // Every item's size: the list lays out a fixed grid and reads one item's size for all.
    void setItemSize(QSize size) { m_itemSize = size; }
    const handcards::CardRow &card(int row) const { return m_cards[row]; }
    // Repaints every row with this number in the new state; the rows that changed.
    QList<int> setState(const QString &no, int state);
    int rowOf(const QString &no) const; // -1 when not listed

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<handcards::CardRow> m_cards;
    QSize m_itemSize;
};

// The rooms: DisplayRole and AccessibleTextRole the name, the picture cycling through the room
// pictures by position.
class RoomModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RoomModel(QObject *parent = nullptr);

    void setRooms(QList<handcards::Room> rooms);
    void setItemSize(QSize size) { m_itemSize = size; }
    const handcards::Room &room(int row) const { return m_rooms[row]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<handcards::Room> m_rooms;
    QSize m_itemSize;
};
