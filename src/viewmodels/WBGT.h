#pragma once
// The heat-stress level (WBGT) of a reading: a fixed table of WBGT values by whole degrees Celsius
// and relative humidity in steps of 5 %, and four bands, each with a level text and an image.
#include "records/SensorData.h"

#include <QString>
#include <map>
#include <utility>

namespace Velmora::ViewModel {

// (temperature in °C, relative humidity in %) -> WBGT in °C. 340 entries: 21 to 40 °C by 20, 25,
// ... 100 %. Built on first use, never changed.
const std::map<std::pair<int, int>, int>& WBGTTable();

// The level of a reading as (level text in the user-interface language of the moment, image
// path). Temperature rounds to the nearest degree and humidity to the nearest 5 %, ties to the
// even neighbour. No reading, or a reading outside the table: the out-of-range text and an empty
// image path.
std::pair<QString, QString> getWBGT(const DataClass::SensorData* sensorData);

} // namespace Velmora::ViewModel
