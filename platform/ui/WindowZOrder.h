#pragma once
// The stacking order a window keeps, as the z-order settings store it.
class QWidget;

enum class ZOrderSetting : int { Normal = 0, OnTop = 1, Bottom = 2, BottomAlt = 3 };

// Applies a stored z-order value to a top-level window: 0 normal, 1 stays on top, 2 and 3 stay at the
// bottom (the window manager keeps it below the others when they are raised or it is clicked); any other
// value changes nothing. A visible window is shown again, since a change of its hints hides it.
void ApplyZOrderSetting(QWidget& window, int setting);
