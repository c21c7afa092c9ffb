#pragma once
// The program's built-in resources (icons under ":/icons/").

// Registers them once; safe to call from any thread, any number of times.
void RegisterProgramResources();
