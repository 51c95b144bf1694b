/*
 * Turns SIGINT into a flag that stays raised, of a type a handler may write.
 */
#include "Interruption.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt (int) { interrupted = 1; }
} // namespace

void Interruption::watch()
{
    std::signal (SIGINT, onInterrupt);
}

bool Interruption::requested()
{
    return interrupted != 0;
}
