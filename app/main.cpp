// The program's entry: the wxWidgets application object and its main loop.
#include "app/app.h"

wxIMPLEMENT_APP(vornix::App);
