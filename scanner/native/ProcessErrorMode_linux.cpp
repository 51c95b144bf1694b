#include "../ProcessErrorMode.h"

void ProcessErrorMode::silenceErrorDialogs()
{
    // A crash here already ends the process without asking anyone.
}
