#pragma once
// The annotations some demonstration images carry, as the scanner stores them: a
// distance, an angle, an arrow, a two-line note and a rectangular statistics region
// ("SuperImposedData"), and a circular clip ("Clip").

#include "authoring/media/CPhantom.h"
#include "dcm/Variant.h"

namespace authoring {

dcm::Variant DemoSuperImposedData(const SlicePlane& plane);
dcm::Variant DemoClip(const SlicePlane& plane);

} // namespace authoring
