// pxu: command-line tool over px_utility. Exit codes: 0 success, 1 reported failure, 2 bad usage
// (checksum --diff: 0 equal, 1 differ, 2 trouble).
#include "checksum_model_cmd.hpp"
#include "command.hpp"

int main(int argc, char** argv) {
    pxu_tool::exitOnOutOfMemoryTermination(pxu_tool::troubleExitCode(argc, argv));
    return pxu_tool::runTool(argc, argv);
}
