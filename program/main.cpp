/*
 * Hands the command line to runprogram, whose status ends the process.
 */
#include "program/program.h"

int main(int argc, char** argv) { return ostrel::runprogram(argc, argv); }
