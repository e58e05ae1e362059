// Runs one installer download the way the command does, without a window:
//   qv-download-driver URL NOME DATA_DIR
// Prints the saved path (exit 0) or the error text (exit 1). The download benchmark
// measures its time and peak memory.
#include <cstdio>

#include "commands/updates/updates.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s URL NOME DATA_DIR\n", argv[0]);
        return 2;
    }
    auto job = qv::updates::prepare_download(argv[1], argv[2], std::filesystem::path(argv[3]), "");
    if (!job) {
        std::printf("%s\n", job.error().c_str());
        return 1;
    }
    auto saved = qv::updates::run_download(job.value());
    std::printf("%s\n", saved ? saved.value().c_str() : saved.error().c_str());
    return saved ? 0 : 1;
}
