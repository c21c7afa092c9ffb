#pragma once
// The two windows that the main window does not own: the title splash of the start-up and the
// version box, and what is handed to them.
#include <cstdint>

class Ttitle3_f1;

// 1 while the title splash is shown.
extern int32_t SplashShown;
// The title splash while it exists.
extern Ttitle3_f1* TitleSplash;

// Shows the splash (not modal) and paints it at once; nothing when it is shown already. A missing
// bitmap raises "LoadBitMap err" and leaves no splash.
void ShowTitleSplash();
// Closes and frees the splash; nothing when none is shown.
void CloseTitleSplash();
// Shows the version box modally, filled from the program's version block. A version block that
// does not convert raises EConvertError and shows no box.
void ShowVersionBox();
