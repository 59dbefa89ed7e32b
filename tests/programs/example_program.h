#pragma once
#include <QByteArray>

// A program file as a technician writes one by hand: every kind of step.
inline const QByteArray kExampleProgram = R"({
  "name": "burn-in 12 V",
  "supplies": ["slot-00", "slot-01", "slot-02"],
  "lockstep": true,
  "repeat": 3,
  "on_stop": "off",
  "steps": [
    {"voltage": 5.0, "current": 1.0, "output": true, "hold_s": 10},
    {"voltage": 12.0, "ramp_s": 30},
    {"hold_s": 3600},
    {"until": {"current_below": 0.1}, "timeout_s": 600, "on_timeout": "stop"},
    {"output": false, "hold_s": 5}
  ]
}
)";
