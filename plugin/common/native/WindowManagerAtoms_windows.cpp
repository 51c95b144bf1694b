#include "../WindowManagerAtoms.h"

// Windows has no such names to make: its window manager is always there.
void WindowManagerAtoms::ensureInterned() {}
