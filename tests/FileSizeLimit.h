#pragma once
#include <csignal>
#include <sys/resource.h>

namespace testing_support {
// A full disk, as the file-size limit makes it: while this lives, every write of
// the process beyond aBytes into a file fails (EFBIG; the signal is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t aBytes) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FPrevious = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = FOld;
        small.rlim_cur = aBytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FPrevious);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FPrevious)(int) = nullptr;
};
}  // namespace testing_support
