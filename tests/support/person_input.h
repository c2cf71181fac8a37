// Ways a person changes a box's text other than by typing: the context menu,
// the primary selection's middle-click paste and dropping dragged text.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

// Right-clicks `box` through its window and clicks the menu entry whose
// caption, without its access key and shortcut, is `entry` ("Paste").
// Fails the test when no menu opens or the entry is missing or disabled.
void ChooseFromContextMenu(QWidget* box, const QString& entry);

// Clicks the middle button at `at` in `box`, pasting the primary selection
// where the platform has one.
void MiddleClick(QWidget* box, QPoint at);

// Drags `text` in from another application and drops it at `at` in `box`.
void DropText(QWidget* box, const QString& text, QPoint at);

// The point just inside the right edge of `box`, vertically centred: the end
// of the text in a left-aligned box and in a right-aligned one alike.
QPoint RightEnd(const QWidget* box);
