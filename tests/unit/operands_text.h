// Operands of a command line as one text, for the tables of the tests:
// "[token] code; [token] opened; [token] data; ".
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "readers/command_line.h"

namespace unit_test {

inline std::string shown(const std::vector<readers::Operand>& operands, size_t from = 0) {
    std::ostringstream out;
    for (size_t i = from; i < operands.size(); ++i) {
        const readers::Operand& operand = operands[i];
        const char* role = operand.role == readers::Role::kCode     ? "code"
                           : operand.role == readers::Role::kOpened ? "opened"
                                                                    : "data";
        out << "[" << operand.token << "] " << role << "; ";
    }
    return out.str();
}

}  // namespace unit_test
