// The one application object of the program, constructed before main().

#include "shell/Plyra.h"

CPlyraApp theApp;
