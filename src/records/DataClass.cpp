/*
 * Turns stored sensor settings into a PATCH request and compiles the JSON conversions of the
 * records. The macro at the end supplies the definitions that the header's extern template
 * declarations refer to.
 */
#include "DataClass.h"

#include <stdexcept>

namespace Velmora::ViewModel::DataClass {

PatchSensorSettingsRequest
PatchSensorSettingsRequest::Parse(const std::optional<SensorSettings>& sensorSettings)
{
    // Checked first, because reading through an empty optional is undefined behaviour.
    if (!sensorSettings)
        throw std::invalid_argument("PatchSensorSettingsRequest::Parse: no sensor settings given");
    const SensorSettings& s = *sensorSettings;
    PatchSensorSettingsRequest request;
    // The copy is made member by member: a member added to both types has to be added here too, or
    // the request keeps its start value.
    request.name = s.name;
    request.sensorId = s.sensorId;
    request.snsEndpointArn = s.snsEndpointArn;
    request.interval = s.interval;
    request.times = s.times;
    request.state = s.state;
    request.notify_temp = s.notify_temp;
    request.notify_temp_time = s.notify_temp_time;
    request.notify_temp_on = s.notify_temp_on;
    request.notify_co2 = s.notify_co2;
    request.notify_co2_time = s.notify_co2_time;
    request.notify_co2_on = s.notify_co2_on;
    return request;
}

} // namespace Velmora::ViewModel::DataClass

// Used outside the DataClass namespace: an explicit instantiation has to stand in a namespace that
// encloses the template's own, here Velmora::ViewModel::Json.
#define VELMORA_DATACLASS_INSTANTIATE(R)                                                                     \
    template std::optional<::Velmora::ViewModel::DataClass::R>                                               \
        Velmora::ViewModel::Json::Read<::Velmora::ViewModel::DataClass::R>(QStringView);                     \
    template QString Velmora::ViewModel::Json::Write<::Velmora::ViewModel::DataClass::R>(                    \
        const ::Velmora::ViewModel::DataClass::R&);                                                          \
    template void Velmora::ViewModel::Json::MoveToThread<::Velmora::ViewModel::DataClass::R>(                \
        const ::Velmora::ViewModel::DataClass::R&, QThread*);
VELMORA_DATACLASS_RECORDS(VELMORA_DATACLASS_INSTANTIATE)
