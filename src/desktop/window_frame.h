// The frame both windows share: a fixed, white tool window placed at the same spot, and their
// labels as the window table has them.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string_view>

#include "play/window_layout.h"

class QLabel;
class QWidget;

namespace kodarashi {

// Client area of the given size with its top-left corner at (3, 19); kept out of the task bar.
// A window that another client destroys (a script, a task manager) is closed as by its close box.
void SetUpToolWindow(QWidget* window, QSize client);

QString Latin1(std::string_view text);
QRect Rect(const window_layout::Box& box);
QColor Colour(std::uint32_t rgb);
QFont LookFont(const window_layout::Look& look);
// A label at its box with its look; its caption is the fixed one, or else `caption`.
QLabel* MakeLabel(QWidget* parent, const window_layout::Box& box, const window_layout::Look& look,
                  std::string_view caption = {});

}  // namespace kodarashi
