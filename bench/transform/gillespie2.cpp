// gillespie.cpp with twice the molecules (gillespie2.vyr).
#define MOLECULES 200000
#include "gillespie.cpp"
