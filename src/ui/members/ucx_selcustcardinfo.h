// The drop-down card picker that the card windows open under their card-number box.
#pragma once

#include <QDialog>
#include <QString>

class AppContext;
class DataGrid;
class QLineEdit;

// "会员卡信息": every card, whatever its state, with its member, type, points and balance, in a
// borderless window under the caller's card-number box. Typing in the card box (tesEdt1) keeps
// the cards whose number starts with the typed text (blanks around it ignored, letter case
// ignored, "%" and "_" matched as themselves).
//
// Keys: F3, Enter or a double click in the grid choose the current card (when there is one);
// Enter elsewhere moves into the grid; F4, Esc in the card box and 取消(F4) close without a choice.
//
// Use:
//     QString card;
//     if (Tfrmcx_selcustcardinfo::pick(ctx, ui->cardEdit, &card))
//         ui->cardEdit->setText(card);
// or create it, placeUnder(box), run it with modal::exec and read cardId()/customerName().
class Tfrmcx_selcustcardinfo : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmcx_selcustcardinfo(AppContext &ctx, QWidget *parent = nullptr);

    // Puts the picker's top-left corner just under the box, one pixel in from its left edge.
    void placeUnder(const QWidget *box);
    // Of the current row; empty when the list has none.
    QString cardId() const;
    QString customerName() const;

    DataGrid *grid() const { return m_grid; }
    QLineEdit *cardBox() const { return m_card; }

    // Opens the picker under box; true with the card number (and the member's name) of the chosen
    // row, false when it was closed without one.
    static bool pick(AppContext &ctx, QWidget *box, QString *cardId, QString *customerName = nullptr);

    // Chooses the current row: accepted when the list has one.
    void choose();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void applyFilter();
    QString currentField(const QString &name) const;

    AppContext &m_ctx;
    QLineEdit *m_card;
    DataGrid *m_grid;
};
