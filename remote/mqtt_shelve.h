#pragma once
#include <QByteArray>
#include <QString>

// PREFIX/<supply>/alarm/shelve: {"rule": "over-v", "seconds": 600} shelves
// that supply's open alarm of the rule (0 seconds returns it at once); the
// answer goes to PREFIX/<supply>/alarm/shelve/result as {"ok": bool,
// "shelved": n} or {"ok": false, "message": text}.
struct MqttShelveCommand {
    QString rule;
    int seconds = 0;
    QString fault; // the payload's problem; nothing is done then
};
inline constexpr int kMaxShelvePayload = 1024;
MqttShelveCommand ParseShelveCommand(const QByteArray& payload);
QByteArray ShelveResultJson(int shelved, const QString& fault);
