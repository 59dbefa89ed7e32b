// The MQTT command payload reader, for any bytes a broker can deliver on a
// "set" topic: a payload is refused with a negative error code and a reason
// (nothing is done then), or read as exactly one of a finite voltage, a
// finite current or an output switch; that command, written out as a
// payload again, reads back the same; and an oversized payload is always
// refused.
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "fuzz/fuzz_check.h"
#include "remote/mqtt_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray payload(reinterpret_cast<const char*>(data), qsizetype(size));
    const MqttSetCommand command = ParseSetCommand(payload);
    if (payload.size() > kMaxSetPayload)
        FUZZ_CHECK(command.fault);
    if (command.fault) {
        FUZZ_CHECK(command.fault.code < 0);
        FUZZ_CHECK(!command.fault.detail.isEmpty());
        return 0;
    }
    const QJsonObject object = QJsonDocument::fromJson(payload).object();
    FUZZ_CHECK(object.size() == 1);
    FUZZ_CHECK(object.begin().key() == command.key());
    QJsonObject written;
    if (command.kind == MqttSetCommand::Output) {
        FUZZ_CHECK(object.begin().value().isBool());
        FUZZ_CHECK(object.begin().value().toBool() == command.on);
        written.insert(command.key(), command.on);
    } else {
        FUZZ_CHECK(std::isfinite(command.value));
        FUZZ_CHECK(object.begin().value().toDouble() == command.value);
        written.insert(command.key(), command.value);
    }
    const MqttSetCommand again = ParseSetCommand(QJsonDocument(written).toJson(QJsonDocument::Compact));
    FUZZ_CHECK(!again.fault);
    FUZZ_CHECK(again.kind == command.kind);
    FUZZ_CHECK(again.kind == MqttSetCommand::Output ? again.on == command.on : again.value == command.value);
    return 0;
}
