#pragma once
// A warning box with a printf-style message: OK button, warning icon, the application's title.
// Returns when the box is dismissed. Any thread that may show a box.

void ErrorPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
