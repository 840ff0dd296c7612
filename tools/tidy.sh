#!/bin/bash
# tidy.sh BUILD_FOLDER FILE...: clang-tidy, pointed at the cross compiler's C++ library, which it does not find itself.
library=$(x86_64-w64-mingw32-g++-posix -print-file-name=include/c++)
exec clang-tidy --quiet -p "$1" --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-w --extra-arg=-nostdinc++ \
    --extra-arg=-isystem"$library" --extra-arg=-isystem"$library/x86_64-w64-mingw32" "${@:2}"
