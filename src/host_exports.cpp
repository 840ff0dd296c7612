/// Out-of-line copies of the host's inline helpers, which other modules of the process link against here.
///
/// The compiler emits every inline function that is marked for export, so marking them is all there is to do.

#define ZARVO_HELPER __declspec(dllexport)

#include <zarvo/matrix.h>
#include <zarvo/shading.h>
