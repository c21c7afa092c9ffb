#pragma once
// What a window does once its close handler ran, with the values the program stores.
enum class TCloseAction { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };
