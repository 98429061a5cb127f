/*
 * Runs the command line on the process's own streams, with protobuf's logging silenced first.
 */
#include <iostream>

#include <google/protobuf/stubs/logging.h>

#include "commandline.h"

int main(int argc, char** argv)
{
    google::protobuf::SetLogHandler(nullptr);
    pt7cli::CommandLine cli(std::cout, std::cerr);
    return cli.run(std::vector<std::string>(argv, argv + argc));
}
