# Cross-compiles for 64-bit Windows with MinGW-w64 and runs the results under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/run_windows.sh)

set(CMAKE_CXX_FLAGS_CHECKED_INIT
    "-Og -g1 -fsanitize=undefined -fsanitize-trap=undefined -fstack-protector-strong -D_GLIBCXX_ASSERTIONS")
