// The page's files (web/board.html, board.js, board.css), built into the
// program from Boards/posix-sim/program/web/.
#pragma once

#include <cstddef>

namespace board {

struct WebAsset {
    const char* path; // "/board.js"
    const char* content_type;
    const unsigned char* data;
    size_t size;
};

// Ended by an entry with a null path.
extern const WebAsset WEB_ASSETS[];

} // namespace board
