/*
 * Hands the command line to runUnpack, whose result becomes the exit status.
 */
#include "unpack_driver.h"

int main(int argc, char** argv) { return spq::runUnpack(argc, argv); }
