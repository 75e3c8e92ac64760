/*
 * Passes the arguments after the program name to driver::run and exits with its status.
 */
#include <string>
#include <vector>

#include "driver/run.h"

int main(int argc, char** argv) { return driver::run(std::vector<std::string>(argv + 1, argv + argc)); }
