// Consumption entry: the window where a hand card's open bill gets its lines and its order.
#pragma once

#include <QString>

class AppContext;
class QWidget;

// Opens the consumption window for the card, modally; returns the card's state when it closed
// (the board repaints the card with it), or -1 when the window did not open (the refusal was shown).
int ShowConsumption(AppContext &ctx, const QString &card, QWidget *parent);
