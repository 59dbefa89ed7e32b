#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

#include "remote/bench_control.h"

// The JSON documents of the MQTT topic tree, as plain functions.

// PREFIX/<supply>/reading: {"t": ms, "v": volts, "i": amps, "p": watts,
// "status": "ok"}; a poll without a reply has "status": "no_reply" and null
// values.
QByteArray ReadingJson(const SupplyReading& reading);

// PREFIX/<supply>/state (retained): link, output, setpoints, limits, ratings
// and identity; a value not known is null.
QByteArray StateJson(const SupplySnapshot& state);
// The state of a supply that no console polls any more.
QByteArray SupplyGoneJson();

// PREFIX/<supply>/event: {"t": ms, "event": name, "detail": text}.
QByteArray EventJson(const SupplyEvent& event);

// PREFIX/<supply>/set: exactly one of {"voltage": V}, {"current": A},
// {"output": true|false}.
struct MqttSetCommand {
    enum Kind { Voltage, Current, Output } kind = Voltage;
    double value = 0;
    bool on = false;
    ScpiFault fault; // the payload's problem; nothing is done then
    QString key() const;
};
inline constexpr int kMaxSetPayload = 1024;
MqttSetCommand ParseSetCommand(const QByteArray& payload);
// PREFIX/<supply>/set/<leaf>: a plain value, "12.5" for "voltage" and
// "current", "on" or "off" (also true/false, 1/0, any case) for "output".
MqttSetCommand ParsePlainSetCommand(const QString& leaf, const QByteArray& payload);

// PREFIX/<supply>/set/result: {"ok": bool, "applied": bool, "error": n,
// "message": text, and the key with the value that went out}.
QByteArray SetResultJson(const MqttSetCommand& command, const ActionResult& result);
