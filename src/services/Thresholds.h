#pragma once
// The CO2 thresholds in ppm that hold while the settings store has none ("ThresholdLow",
// "ThresholdHigh"). The application object re-exports them as App::DEFAULT_THRESHOLD_LOW and
// App::DEFAULT_THRESHOLD_HIGH; layers below it use these.

namespace Velmora::CS {

inline constexpr int DEFAULT_THRESHOLD_LOW = 1000;
inline constexpr int DEFAULT_THRESHOLD_HIGH = 2000;

} // namespace Velmora::CS
