// Writes a shipped palette table: maketable A|B file.

#include <cstdio>

#include "paltable.h"

// Generates palette table A or B in memory and writes it to the named file, returning 2 for wrong
// arguments and 1 when opening, writing or closing fails.
int main(int argc, char** argv)
{
    if (argc != 3 || (argv[1][0] != 'A' && argv[1][0] != 'B')) {
        std::fprintf(stderr, "usage: maketable A|B file\n");
        return 2;
    }
    const std::vector<uint8_t> data = pal_write(pal_generate(argv[1][0]));
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
