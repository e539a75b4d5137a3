/*
 * Passes the command line on and returns runMeasure()'s result as exit status.
 */
#include "measure_driver.h"

int main(int argc, char** argv) { return spq::runMeasure(argc, argv); }
