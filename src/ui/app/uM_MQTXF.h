// The front-desk board: rooms, hand cards, the selected card's bill lines, and every front-desk
// operation launched from its toolbars and pop-up menu.
#pragma once

#include "frontdesk/board.h"

#include <QWidget>

#include <functional>
#include <optional>

class AppContext;
class DataGrid;
class HandCardModel;
class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class RoomModel;

class TfrmM_MQTXF : public QWidget {
    Q_OBJECT
public:
    explicit TfrmM_MQTXF(AppContext &ctx, QWidget *parent = nullptr);

    // Toolbar items without the operator's code are disabled, pop-up items hidden.
    void ApplyPermissions();
    QLineEdit *quickOpen() const { return m_quick; }

signals:
    // After a shift handover: the next operator logged in (the main window shows itself for him),
    // or the login was not confirmed (the program ends).
    void operatorChanged();
    void loginAbandoned();

public:
    // Rooms and hand cards from the database, both filters reset.
    void ReloadBoard();
    // The hand-card list for a room (empty: all) and a state (-1: all).
    void LoadHandCards(const QString &room, int state);
    // Changes a card's state in the database when it is in one of the states from, and repaints
    // it; a database failure shows "更改手牌状态失败!" and leaves the screen as it was. A card that
    // had moved on is repainted as it now is. True when the row changed.
    bool UpdateSPZT(const QString &card, int state, std::initializer_list<int> from);
    // Repaints every item of the card in the state, without touching the database.
    void UpdateSPZT2(const QString &card, int state);
    // "清理手牌" on the selected card.
    void CancelKDCZ();

    // The reservation watch's tick (Timer1): every 61st tick offers to clear overdue reservations.
    void reservationTick();
    QTimer *reservationTimer() const { return m_timer; }

    QString roomFilter() const { return m_roomFilter; }
    int stateFilter() const { return m_stateFilter; }
    HandCardModel *cards() const { return m_cards; }
    RoomModel *rooms() const { return m_rooms; }
    QMenu *cardMenu() const { return m_popup; }
    board::PopupRules popupState() const { return m_rules; }

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QToolButton *toolItem(QToolBar *bar, const QString &caption, const QString &name, int code);
    QAction *popupItem(const QString &caption, const QString &name, int code);
    void buildToolbars();
    void buildPopup();
    void buildFilterMenu();

    void setStateFilter(int state, const QString &caption);
    void roomSelected();
    void cardSelectionChanged();
    void showLines(const QString &bill);
    void applyPopupRules(const board::PopupRules &r);
    void toggleLines();
    void cardActivated();
    void runQuickOpen();
    void reservationCheck();

    // The selected card after the board's selection checks, or nothing (the message was shown).
    std::optional<handcards::Card> selectedCard(const QString &nothingSelected);
    // Re-reads a card and repaints it as the database has it.
    void refreshCard(const QString &no);
    // The reservation window for a card (claimed or reserved); the card is repainted after it.
    void openReservation(const QString &no);
    QString selectedNumber() const;
    bool act(const QString &what, const std::function<void()> &fn);
    // The operator's right to the code, checked when the action runs whatever reached it (toolbar,
    // pop-up, shortcut, double-click); without it the refusal is shown and false returned.
    bool permitted(int code);
    bool act(int code, const QString &what, const std::function<void()> &fn);

    void openBill();       // btnKHKD, pmKHKD 1001
    void consume();        // btnKHXF, pmXF 1002
    void checkout();       // btnKHJZ, pmJZ 1003
    void reserve();        // btnKHYD, pmYD 1004
    void mergeBills();     // pmBD 1005
    void splitBill();      // pmCD 1006
    void sendSms();        // btnFSDX 1007
    void handover();       // btnJJB 1011
    void creditAccounts(); // tbitemGZFK, pmGZFK 1012
    void reverseEntries(); // tbitemCXCWXF, pmCZ 1013
    void exchangePoints(); // tbitemJFTH, pmJFDH 1014
    void queryCards();     // tbitemHYKCX 1015

    AppContext &m_ctx;
    QToolBar *m_bar1 = nullptr, *m_bar2 = nullptr, *m_bar3 = nullptr;
    QListView *m_roomList, *m_cardList;
    RoomModel *m_rooms;
    HandCardModel *m_cards;
    QLineEdit *m_quick;
    QToolButton *m_filterButton, *m_refresh, *m_linesSwitch;
    QMenu *m_popup = nullptr, *m_filterMenu = nullptr;
    QLabel *m_linesCaption;
    DataGrid *m_grid;
    QTimer *m_timer;

    QString m_roomFilter;
    int m_stateFilter = -1;
    int m_ticks = 0;
    board::PopupRules m_rules;
};
