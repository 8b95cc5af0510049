// The program's own main under another name, so that a test runs its real structure.
#define main qelAnsiPrinterProgramMain
#include "../main.cpp"
#undef main
