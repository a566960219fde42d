/*
 * Keeps iteration state shared across tables.
 */
#include "core/hash.h"

namespace Hash {

namespace {
// Not a bucket index until iter_from records one.
int last_index = -1;
int no_random(int) { return 0; }
}  // namespace

int last_iter_index() { return last_index; }
void set_last_iter_index(int i) { last_index = i; }
int (*crandom_hook)(int) = no_random;

}  // namespace Hash
