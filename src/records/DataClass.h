/*
 * Defines the plain structs that carry the cloud's replies and requests, each of which describes
 * itself to the JSON code. Members() returns a tuple that pairs names with member pointers, so the
 * Json templates can handle a record without conversion code of its own. The replies add
 * IsSuccess, which tests the code in their body. The record list near the end drives the extern
 * template declarations here and the matching instantiations in DataClass.cpp, so a record added
 * to that list gets its conversions compiled there.
 */
#pragma once
// The records exchanged with the cloud REST API: replies read from JSON, requests written as JSON
// bodies. Members are declared in wire order and named as on the wire; texts, lists, dictionaries
// and nested records start as none (std::nullopt), which is distinct from empty.
#include "Json.h"
#include "SensorData.h"

#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// Describes one data member to the JSON reader and writer under its own name.
#define VELMORA_JSON_FIELD(member) ::Velmora::ViewModel::Json::Field(#member, &Self::member)

namespace Velmora::ViewModel::DataClass {

using Text = std::optional<QString>;
// The optional wraps the whole list, so test it before looping: reading through std::nullopt is
// undefined behaviour, while an empty list just loops zero times.
template <class T>
using List = std::optional<QList<T>>;
// A JSON object keyed by text, in the object's member order (the sensor list keeps it for
// sensors registered at the same time).
template <class T>
using Dictionary = std::optional<Json::OrderedMap<T>>;

// The errorCode that IsSuccess looks for. It is not 0, and errorCode starts at 0, so a reply whose
// code was never set counts as failed.
inline constexpr int SuccessCode = 20000;

// ---- nested records -------------------------------------------------------------------------

struct SensorSettings {
    Text name;
    Text sensorId;
    Text snsEndpointArn;
    Text certificateId;
    // The plain numbers and flags have no none state: 0 or false may be a value that was sent or
    // one that was never set.
    int interval = 0;
    int times = 0;
    int state = 0;
    // 64 bits wide, unlike the int members around it, so do not narrow it when storing or
    // comparing: a value above 2147483647 does not fit an int.
    qint64 registered = 0;
    // The switch is a member apart from the two numbers, so turning it off leaves them as they
    // are. The co2 group below is built the same way.
    int notify_temp = 0;
    int notify_temp_time = 0;
    bool notify_temp_on = false;
    int notify_co2 = 0;
    int notify_co2_time = 0;
    bool notify_co2_on = false;
    // Kept by the application; read only when the cloud sends them.
    Text firmwareVersion;
    // These members are in Members() like the others, so the JSON code knows them, but
    // PatchSensorSettingsRequest has none of them and a request made by Parse does not carry them.
    int firmwareVersionTime = 0;
    bool doesNeedfirmwareUpdate = false;
    bool isFirmUp = false;

    // Compares all members, also those kept by the application: two settings that differ only in
    // isFirmUp are unequal. A new member joins the comparison by itself, whereas Members() has to
    // be extended by hand.
    bool operator==(const SensorSettings&) const = default;
    static constexpr auto Members()
    {
        using Self = SensorSettings;
        // VELMORA_JSON_FIELD makes the key from the member's identifier, so renaming a member
        // changes the JSON. It also needs the alias Self above. A member left out of this tuple
        // still compiles but stays unknown to the reader and writer.
        return std::tuple{
            VELMORA_JSON_FIELD(name),
            VELMORA_JSON_FIELD(sensorId),
            VELMORA_JSON_FIELD(snsEndpointArn),
            VELMORA_JSON_FIELD(certificateId),
            VELMORA_JSON_FIELD(interval),
            VELMORA_JSON_FIELD(times),
            VELMORA_JSON_FIELD(state),
            VELMORA_JSON_FIELD(registered),
            VELMORA_JSON_FIELD(notify_temp),
            VELMORA_JSON_FIELD(notify_temp_time),
            VELMORA_JSON_FIELD(notify_temp_on),
            VELMORA_JSON_FIELD(notify_co2),
            VELMORA_JSON_FIELD(notify_co2_time),
            VELMORA_JSON_FIELD(notify_co2_on),
            VELMORA_JSON_FIELD(firmwareVersion),
            VELMORA_JSON_FIELD(firmwareVersionTime),
            VELMORA_JSON_FIELD(doesNeedfirmwareUpdate),
            VELMORA_JSON_FIELD(isFirmUp),
        };
    }
};

// An element of GetCsvDataDayResponse::urlList. Both members are kept as texts; nothing here
// parses them as dates.
struct CsvData {
    Text CsvDay;
    Text datetime;

    bool operator==(const CsvData&) const = default;
    static constexpr auto Members()
    {
        using Self = CsvData;
        return std::tuple{VELMORA_JSON_FIELD(CsvDay), VELMORA_JSON_FIELD(datetime)};
    }
};

// Used in both directions: within sensorMailInfo in the reply GetMailAddressResponse, and as the
// element of PostAddMailAddressRequest. A changed member affects what is read and what is sent.
struct mailInfo {
    Text mailAddress;
    // A text that can be none, while admin is a plain bool, for which a missing value looks the
    // same as false.
    Text approval;
    bool admin = false;

    bool operator==(const mailInfo&) const = default;
    static constexpr auto Members()
    {
        using Self = mailInfo;
        return std::tuple{VELMORA_JSON_FIELD(mailAddress), VELMORA_JSON_FIELD(approval),
                          VELMORA_JSON_FIELD(admin)};
    }
};

// Ties one sensor id to its addresses. It stands after mailInfo because its list and its
// comparison use that type.
struct sensorMailInfo {
    Text sensorId;
    List<mailInfo> mailingList;

    bool operator==(const sensorMailInfo&) const = default;
    static constexpr auto Members()
    {
        using Self = sensorMailInfo;
        return std::tuple{VELMORA_JSON_FIELD(sensorId), VELMORA_JSON_FIELD(mailingList)};
    }
};

// ---- replies --------------------------------------------------------------------------------

struct CommonResponse {
    int errorCode = 0;
    Text message;
    Text sensorId;

    // Looks at errorCode alone: 20000 gives true, 0 or 20001 gives false. It does not check the
    // other members, so a successful reply can still have a none text, and callers have to test
    // those they use.
    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const CommonResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = CommonResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode), VELMORA_JSON_FIELD(message),
                          VELMORA_JSON_FIELD(sensorId)};
    }
};

struct GetSensorsResponse {
    int errorCode = 0;
    Text message;
    // None and an empty map differ: a reply with an empty "sensors" object holds a map without
    // entries, not std::nullopt. Each value is a whole SensorSettings, whose own sensorId is again
    // optional.
    Dictionary<SensorSettings> sensors;

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetSensorsResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetSensorsResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode), VELMORA_JSON_FIELD(message),
                          VELMORA_JSON_FIELD(sensors)};
    }
};

struct GetCertResponse {
    int errorCode = 0;
    Text message;
    // The WPS set-up page reads the new sensor's id from here once the firmware version has
    // arrived; until then it passes the whole record from step to step.
    Text sensorId;
    Text certificateId;
    Text certificatePem;
    // Listed in Members() like the rest, so the JSON text of this record contains the key and does
    // not belong in a log.
    Text privateKey;

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetCertResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetCertResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode),      VELMORA_JSON_FIELD(message),
                          VELMORA_JSON_FIELD(sensorId),       VELMORA_JSON_FIELD(certificateId),
                          VELMORA_JSON_FIELD(certificatePem), VELMORA_JSON_FIELD(privateKey)};
    }
};

struct GetSensorDataNowResponse {
    int errorCode = 0;
    Text message;
    // A second code next to errorCode. IsSuccess does not look at it, so a caller that depends on
    // it has to test it separately.
    int finishCode = 0;
    Text time;
    SensorDataPtr sensor; // none when the sensor has no current reading

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetSensorDataNowResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetSensorDataNowResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode), VELMORA_JSON_FIELD(message),
                          VELMORA_JSON_FIELD(finishCode), VELMORA_JSON_FIELD(time),
                          VELMORA_JSON_FIELD(sensor)};
    }
};

struct GetSensorDataDayResponse {
    int errorCode = 0;
    Text message;
    Text sensorId;
    Text datetime;
    // Absence has two levels here: the list can be none, and an element is a pointer that can be
    // none as well. Test both before using a reading.
    List<SensorDataPtr> data;

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetSensorDataDayResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetSensorDataDayResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode), VELMORA_JSON_FIELD(message),
                          VELMORA_JSON_FIELD(sensorId), VELMORA_JSON_FIELD(datetime),
                          VELMORA_JSON_FIELD(data)};
    }
};

struct GetCsvDataDayResponse {
    int errorCode = 0;
    Text message;
    Text sensorId;
    Text bucket;
    // The elements are CsvData records with two texts each, not plain URL texts.
    List<CsvData> urlList;

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetCsvDataDayResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetCsvDataDayResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode), VELMORA_JSON_FIELD(message),
                          VELMORA_JSON_FIELD(sensorId), VELMORA_JSON_FIELD(bucket),
                          VELMORA_JSON_FIELD(urlList)};
    }
};

struct GetLatestFwVersionResponse {
    int errorCode = 0;
    Text message;
    Text version;
    int versionTime = 0;
    // Starts at 0, so a reply without this member looks like one that sent 0.
    int required = 0;

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetLatestFwVersionResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetLatestFwVersionResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode), VELMORA_JSON_FIELD(message),
                          VELMORA_JSON_FIELD(version), VELMORA_JSON_FIELD(versionTime),
                          VELMORA_JSON_FIELD(required)};
    }
};

// The version stands before the error code here, while the other replies begin with errorCode and
// message. An initialiser that lists values by position has to follow this order.
struct GetFwVersionResponse {
    Text version;
    int errorCode = 0;
    Text message;
    int versionTime = 0;

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetFwVersionResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetFwVersionResponse;
        return std::tuple{VELMORA_JSON_FIELD(version), VELMORA_JSON_FIELD(errorCode),
                          VELMORA_JSON_FIELD(message), VELMORA_JSON_FIELD(versionTime)};
    }
};

struct GetFwUpdateTextResponse {
    int errorCode = 0;
    Text message;
    Text updateText;

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetFwUpdateTextResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetFwUpdateTextResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode), VELMORA_JSON_FIELD(message),
                          VELMORA_JSON_FIELD(updateText)};
    }
};

struct GetLatestAppVersionResponse {
    int errorCode = 0;
    Text message;
    Text os;
    // Comparing such texts with < goes character by character: "1.10.0" sorts before "1.9.0",
    // because '1' is less than '9'. Compare the parts as numbers to find the newer one.
    Text version;
    Text required; // a text here, unlike the firmware reply

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetLatestAppVersionResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetLatestAppVersionResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode), VELMORA_JSON_FIELD(message), VELMORA_JSON_FIELD(os),
                          VELMORA_JSON_FIELD(version), VELMORA_JSON_FIELD(required)};
    }
};

struct GetMailAddressResponse {
    int errorCode = 0;
    Text message;
    // An address is reached through two lists, this one and the mailingList of an element, and
    // either can be none.
    List<sensorMailInfo> listSensor;

    bool IsSuccess() const { return errorCode == SuccessCode; }
    bool operator==(const GetMailAddressResponse&) const = default;
    static constexpr auto Members()
    {
        using Self = GetMailAddressResponse;
        return std::tuple{VELMORA_JSON_FIELD(errorCode), VELMORA_JSON_FIELD(message),
                          VELMORA_JSON_FIELD(listSensor)};
    }
};

// ---- requests -------------------------------------------------------------------------------

struct PostSensorSettingsRequest {
    Text name;
    Text sensorId;
    // SensorSettings has no such member, so the address cannot be taken from settings read back
    // from the cloud; it has to be at hand when this request is filled.
    Text mac;
    Text snsEndpointArn;
    Text certificateId;
    // This request has no notify members; of the two settings requests only
    // PatchSensorSettingsRequest carries them.
    int interval = 0;
    int times = 0;
    int state = 0;

    bool operator==(const PostSensorSettingsRequest&) const = default;
    static constexpr auto Members()
    {
        using Self = PostSensorSettingsRequest;
        return std::tuple{VELMORA_JSON_FIELD(name),          VELMORA_JSON_FIELD(sensorId),
                          VELMORA_JSON_FIELD(mac),           VELMORA_JSON_FIELD(snsEndpointArn),
                          VELMORA_JSON_FIELD(certificateId), VELMORA_JSON_FIELD(interval),
                          VELMORA_JSON_FIELD(times),         VELMORA_JSON_FIELD(state)};
    }
};

struct PatchSensorSettingsRequest {
    Text name;
    Text sensorId;
    Text snsEndpointArn;
    Text certificateId;
    // The numbers and flags cannot be left unset: a request built from scratch holds 0 and false
    // for whatever was not filled in. Starting from the current settings through Parse and then
    // changing single members keeps the other values.
    int interval = 0;
    int times = 0;
    int state = 0;
    int notify_temp = 0;
    int notify_temp_time = 0;
    bool notify_temp_on = false;
    int notify_co2 = 0;
    int notify_co2_time = 0;
    bool notify_co2_on = false;

    // A copy of the settings without the certificate id (which stays none). Throws
    // std::invalid_argument when no settings are given.
    static PatchSensorSettingsRequest Parse(const std::optional<SensorSettings>& sensorSettings);

    bool operator==(const PatchSensorSettingsRequest&) const = default;
    static constexpr auto Members()
    {
        using Self = PatchSensorSettingsRequest;
        return std::tuple{
            VELMORA_JSON_FIELD(name),
            VELMORA_JSON_FIELD(sensorId),
            VELMORA_JSON_FIELD(snsEndpointArn),
            VELMORA_JSON_FIELD(certificateId),
            VELMORA_JSON_FIELD(interval),
            VELMORA_JSON_FIELD(times),
            VELMORA_JSON_FIELD(state),
            VELMORA_JSON_FIELD(notify_temp),
            VELMORA_JSON_FIELD(notify_temp_time),
            VELMORA_JSON_FIELD(notify_temp_on),
            VELMORA_JSON_FIELD(notify_co2),
            VELMORA_JSON_FIELD(notify_co2_time),
            VELMORA_JSON_FIELD(notify_co2_on),
        };
    }
};

struct PostUpdateSensorRequest {
    Text mode;
    Text fwName;

    bool operator==(const PostUpdateSensorRequest&) const = default;
    static constexpr auto Members()
    {
        using Self = PostUpdateSensorRequest;
        return std::tuple{VELMORA_JSON_FIELD(mode), VELMORA_JSON_FIELD(fwName)};
    }
};

struct PostAddMailAddressRequest {
    // The elements have the same type as in the reply, so an entry filled with an address alone
    // has approval none and admin false.
    List<mailInfo> mailingList;

    bool operator==(const PostAddMailAddressRequest&) const = default;
    static constexpr auto Members()
    {
        using Self = PostAddMailAddressRequest;
        // A tuple even for a single member, so that the record has the same shape for the JSON
        // code as the larger ones.
        return std::tuple{VELMORA_JSON_FIELD(mailingList)};
    }
};

// Takes the bare addresses, unlike PostAddMailAddressRequest, whose list holds mailInfo records.
struct PostConfirmMailAddressRequest {
    List<QString> mailAddress; // a JSON array of addresses

    bool operator==(const PostConfirmMailAddressRequest&) const = default;
    static constexpr auto Members()
    {
        using Self = PostConfirmMailAddressRequest;
        return std::tuple{VELMORA_JSON_FIELD(mailAddress)};
    }
};

// Both members have the same type, so swapped values compile without a word. Setting them by name,
// as in request.oldUser, keeps the direction visible.
struct PostMoveUserRequest {
    Text oldUser;
    Text newUser;

    bool operator==(const PostMoveUserRequest&) const = default;
    static constexpr auto Members()
    {
        using Self = PostMoveUserRequest;
        return std::tuple{VELMORA_JSON_FIELD(oldUser), VELMORA_JSON_FIELD(newUser)};
    }
};

// Has the same members as PostMoveUserRequest but is a separate type, so the compiler does not
// accept one request in place of the other.
struct PostCopyUserRequest {
    Text oldUser;
    Text newUser;

    bool operator==(const PostCopyUserRequest&) const = default;
    static constexpr auto Members()
    {
        using Self = PostCopyUserRequest;
        return std::tuple{VELMORA_JSON_FIELD(oldUser), VELMORA_JSON_FIELD(newUser)};
    }
};

// Sent as the query value "model", never as a body.
struct GetLatestFwVersionRequest {
    Text model;

    bool operator==(const GetLatestFwVersionRequest&) const = default;
    static constexpr auto Members()
    {
        using Self = GetLatestFwVersionRequest;
        // The record is described and listed like the others, so its JSON conversions are compiled
        // too, although the value travels in the query.
        return std::tuple{VELMORA_JSON_FIELD(model)};
    }
};

} // namespace Velmora::ViewModel::DataClass

// The conversions of every record are compiled once, in DataClass.cpp.
// clang-format off
#define VELMORA_DATACLASS_RECORDS(X)                                                                \
    X(SensorSettings) X(CsvData) X(mailInfo) X(sensorMailInfo)                                      \
    X(CommonResponse) X(GetSensorsResponse) X(GetCertResponse) X(GetSensorDataNowResponse)          \
    X(GetSensorDataDayResponse) X(GetCsvDataDayResponse) X(GetLatestFwVersionResponse)              \
    X(GetFwVersionResponse) X(GetFwUpdateTextResponse) X(GetLatestAppVersionResponse)               \
    X(GetMailAddressResponse) X(PostSensorSettingsRequest) X(PatchSensorSettingsRequest)            \
    X(PostUpdateSensorRequest) X(PostAddMailAddressRequest) X(PostConfirmMailAddressRequest)        \
    X(PostMoveUserRequest) X(PostCopyUserRequest) X(GetLatestFwVersionRequest)
// clang-format on

#define VELMORA_DATACLASS_EXTERN(R)                                                                          \
    extern template std::optional<::Velmora::ViewModel::DataClass::R>                                        \
        Velmora::ViewModel::Json::Read<::Velmora::ViewModel::DataClass::R>(QStringView);                     \
    extern template QString Velmora::ViewModel::Json::Write<::Velmora::ViewModel::DataClass::R>(             \
        const ::Velmora::ViewModel::DataClass::R&);                                                          \
    extern template void Velmora::ViewModel::Json::MoveToThread<::Velmora::ViewModel::DataClass::R>(         \
        const ::Velmora::ViewModel::DataClass::R&, QThread*);
// Tells files that include this header to use the conversions compiled in DataClass.cpp; the entry
// X(CsvData), for example, becomes three declarations, for Read, Write and MoveToThread. This
// stands after the records because they have to be complete, and outside the DataClass namespace
// because the templates belong to Json. The list macro stays defined, since DataClass.cpp expands
// it again with its own macro.
VELMORA_DATACLASS_RECORDS(VELMORA_DATACLASS_EXTERN)
#undef VELMORA_DATACLASS_EXTERN
