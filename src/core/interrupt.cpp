/*
 * Turns the interrupt flag into an exception.
 */
#include "core/interrupt.h"

namespace Global {

void raise_interrupt() {
    // Left set, the next poll would throw again.
    interrupt_requested = 0;
    throw Interrupt{};
}

}  // namespace Global
