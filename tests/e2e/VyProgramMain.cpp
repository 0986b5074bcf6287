// The program's own entry, compiled here under the name vyProgramMain so that
// the end-to-end test runs exactly what the program runs (the same hooks,
// commands and view services) in the child process it starts.

#define main vyProgramMain
#include "app/main.cpp"
#undef main
