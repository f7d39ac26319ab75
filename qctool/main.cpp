// tavik-qc: judges tablet units from recordings and keeps a record of each.

#include "qctool/QcToolCommands.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int status = tavik::RunQcTool(args, std::cout, std::cerr);
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "tavik-qc: cannot write the output\n";
        return tavik::kQcBadInput;
    }
    return status;
}
