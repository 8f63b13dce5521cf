// Seeds of the trace input fuzzer: plain and escaping names, work paths of each kind, timeouts
// at and beyond their limits.
#include "trace_input_modes.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const std::vector<std::pair<TraceFuzzMode, std::string>> seeds = {
        {kFuzzName, "schedule"},        {kFuzzName, "../../../escaped"}, {kFuzzName, ".."},
        {kFuzzName, "."},               {kFuzzName, ""},                 {kFuzzName, "a/b"},
        {kFuzzName, "...hidden"},       {kFuzzName, std::string(300, 'n')},
        {kFuzzWorkPath, "/tmp"},        {kFuzzWorkPath, "/tmp/../tmp/."}, {kFuzzWorkPath, "/missing/dir"},
        {kFuzzWorkPath, "relative"},    {kFuzzWorkPath, "/" + std::string(254, 'p')},
        {kFuzzTimeout, "180000"},       {kFuzzTimeout, "180001"},        {kFuzzTimeout, "-1"},
        {kFuzzTimeout, " +42"},         {kFuzzTimeout, "12ab"},          {kFuzzTimeout, "2147483648"},
        {kFuzzTimeout, "99999999999999999999"},
        // The ends of a long are numbers (outside int32); one beyond them is not.
        {kFuzzTimeout, "9223372036854775807"},  {kFuzzTimeout, "-9223372036854775808"},
        {kFuzzTimeout, "9223372036854775808"},  {kFuzzTimeout, "-9223372036854775809"},
        // 255 characters are read, 256 are refused whatever number they spell.
        {kFuzzTimeout, std::string(252, '0') + "100"}, {kFuzzTimeout, std::string(253, '0') + "100"},
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = std::string(argv[1]) + "/seed_" + std::to_string(i);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        const std::string bytes = std::string(1, static_cast<char>(seeds[i].first)) + seeds[i].second;
        if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            if (f != nullptr) {
                std::fclose(f);
            }
            return 1;
        }
        std::fclose(f);
    }
    return 0;
}
