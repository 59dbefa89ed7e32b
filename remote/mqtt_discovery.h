#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "remote/bench_control.h"

// Home Assistant's MQTT discovery for the bench's topic tree: one device per
// supply with its entities, each a retained config under
// DISCOVERY/<component>/<node>/<supply>_<entity>/config, the node being the
// bench's prefix as one level ("lab/b1" -> "lab_b1"):
//   sensor voltage, current, power   from PREFIX/<supply>/reading
//   switch output                    commands to PREFIX/<supply>/set, state from /state
//   number voltage_set, current_set  (only with commands) to PREFIX/<supply>/set/voltage
//                                    and set/current, 0 up to the rating
// Every entity is available while PREFIX/status says "online".
struct DiscoveryConfig {
    QString topic;
    QByteArray payload;
};

QString DiscoveryNodeId(const QString& prefix);

// The configs for one supply as it is now. The numbers need the rating: a
// supply not identified yet gets none of them.
QList<DiscoveryConfig> DiscoveryConfigs(const QString& discoveryPrefix, const QString& prefix,
                                        const SupplySnapshot& supply, bool commands);

// Every config topic a supply may have had, for taking it out again (an
// empty retained message on each).
QStringList DiscoveryTopics(const QString& discoveryPrefix, const QString& prefix, const QString& supply);
