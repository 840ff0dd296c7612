// Makers of the stock effects, for the effect cache.
#pragma once

#include <qrn/effects.h>

namespace QRN::Devices {

Ref<IRenderEffect> MakeStockSolid(AVirtualDevice& device);
Ref<IRenderEffect> MakeStockBasicMaterial(AVirtualDevice& device);
Ref<IRenderEffect> MakeStockZebra(AVirtualDevice& device);

}  // namespace QRN::Devices
