// The command line of wsqtool: encode, decode and info on WSQ files, with
// images as binary PGM files or raw bytes.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace wsqtool {

// Runs one command (args without the program name); reports go to `out`,
// errors as one line to `err`. Returns the exit status: 0 done, 1 failed
// (nothing written), 2 a wrong command line.
int run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err);

std::string usage();

} // namespace wsqtool
