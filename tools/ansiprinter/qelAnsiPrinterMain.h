#pragma once
// The steps of qelAnsiPrinter's main, kept out of main so that tests can run them against a recording
// console library: check the one argument, have qelConsole print the file through a console-commands
// object, destroy that object, then pause.

// Exit codes of the program.
constexpr int ANSI_PRINTER_PRINTED = 0;   // the file went to qelConsole, whatever it made of it
constexpr int ANSI_PRINTER_USAGE = 1;     // not exactly one argument
constexpr int ANSI_PRINTER_NOT_FOUND = 2; // qelFiles::fileExists refused the path

// argc and argv as main gets them (argv[0], the program's name, counts). The usage and not-found
// texts go to standard output through the stdio stand-in, the stream the console commands and the
// pause write to, so the three keep their order. An exception from the print function leaves this
// function after the commands object is destroyed, without the pause.
int runAnsiPrinter(int argc, char** argv);
