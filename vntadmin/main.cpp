/*
 * Copies the arguments into strings and exits with runMain's result.
 */
#include <string>
#include <vector>

#include "vntadmin.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    return vntadmin::runMain(args);
}
