// The frame both windows share: a fixed, white tool window placed at the same spot.
#pragma once

#include <QSize>

class QWidget;

namespace kodarashi {

// Client area of the given size with its top-left corner at (3, 19); kept out of the task bar.
// A window that another client destroys (a script, a task manager) is closed as by its close box.
void SetUpToolWindow(QWidget* window, QSize client);

}  // namespace kodarashi
