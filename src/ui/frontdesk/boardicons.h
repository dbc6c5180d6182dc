#pragma once

#include <QPixmap>

// The board's pictures, drawn by the program and kept once drawn.
namespace boardicons {

// A hand-card tag in the colour and with the character of its state's icon (0 空闲 green, 1 消费
// red, 2 开单 blue, 3 预订 amber); any other value draws the free tag.
QPixmap handCard(int icon, int size = 40);

// Room pictures: a small house, in one of roomCount() colours.
int roomCount();
QPixmap room(int k, int size = 40);

// The bill-line switch: 0 while the lines are shown (a downward arrow: hide them), 1 while hidden.
QPixmap linesSwitch(int picture);

} // namespace boardicons
