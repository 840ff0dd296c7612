// A host point cloud of one scan, as the point-cloud tests draw them.
#pragma once

#include <verascan/point_cloud.h>
#include <zarvo/geometry3d.h>

namespace Brivant::Graphics::Testing {

/// A host point cloud of the one scan `scan`, registered with the point-cloud module, its points `size` pixels (held
/// between 1 and 16); its other settings are the host's defaults.
inline ZT_Point_Cloud CloudOfScan(const QRN::Devices::IPointCloudModule::Scan& scan, float size) {
    ZT_Point_Cloud cloud;
    ZT_Point_Cloud_Data& data = cloud.Detach();
    data.scans = {QRN::Devices::Testing::RegisterScan(scan), 0};
    data.settings.point_size = {size, 1, 16};
    return cloud;
}

}  // namespace Brivant::Graphics::Testing
