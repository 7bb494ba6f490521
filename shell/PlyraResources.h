#pragma once
// Registers the program's resources with the window framework: the dialog templates, the
// bitmaps and the icon of shell/res, menu 129, accelerator table 128 and the string table.
// Idempotent; call before any window is made.

void RegisterPlyraResources();
