#include <scancommon/scan_transform.h>

void VrhmScanTransformToColumnMajor(const Vrhm::Scan::ScanTransform* transform, double* matrix) {
    if (!transform || !matrix)
        return;
    // Column-major: the value of row r and column c lies at c * 4 + r, so the translation column fills 12 to 14.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            matrix[column * 4 + row] = transform->rotation[row][column];
        matrix[12 + row] = transform->translation[row];
        matrix[row * 4 + 3] = 0;
    }
    matrix[15] = 1;
}
