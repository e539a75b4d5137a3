/*
 * Hands the command line to runPack, whose result becomes the exit status.
 */
#include "pack_driver.h"

int main(int argc, char** argv) { return spq::runPack(argc, argv); }
