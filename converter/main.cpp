/*
 * Passes the command line to spq::runConvert, whose result becomes the exit status.
 */
#include "convert_driver.h"

int main(int argc, char** argv) { return spq::runConvert(argc, argv); }
