/*
 * Passes the command line to q::program_main and exits with its result.
 */
#include "shell/start.h"

int main(int argc, char** argv) { return q::program_main(argc, argv); }
