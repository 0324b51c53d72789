#pragma once
// libFuzzer makes inputs as long as the longest seed unless told otherwise. A seed holding a whole
// sensor frame then makes most inputs cost a frame's worth of copying, writing and parsing, while the
// reader's paths are all reached by small inputs. A target calls this from LLVMFuzzerInitialize to cap
// the inputs libFuzzer makes (longer seeds are cut when read; the ctest replay still reads them whole).
// A -max_len given on the command line comes later and stays in force.

#include <cstddef>
#include <string>
#include <vector>

namespace fuzzing {

inline void limitInputLength(int* argc, char*** argv, std::size_t maxLength)
{
    static std::string flag;
    static std::vector<char*> arguments;
    flag = "-max_len=" + std::to_string(maxLength);
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + (arguments.empty() ? 0 : 1), flag.data());
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size() - 1);
    *argv = arguments.data();
}

} // namespace fuzzing
