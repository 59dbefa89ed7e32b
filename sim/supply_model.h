#pragma once
#include <QByteArray>
#include <QElapsedTimer>

#include <array>
#include <functional>

// The simulated supply's behaviour, without any I/O: one command line in, the
// reply bytes out (empty for a malformed or unknown command, which a real
// supply leaves unanswered).
//
// Replies follow the supply's layout: data, CR, "OK", CR. "GETD" answers
// 9 data characters (13 in all), "GALL" 56 (60 in all), "GETS" 8 (12),
// "GOVP"/"GOCP" 4 (8); commands without data answer "OK\r".
//
// Initial state (a demo supply): range 0 (16 V / 5 A), limits 16 V and 5 A,
// presets A 5 V / 1 A, B 12 V / 2 A, C 3.3 V / 0.5 A, preset A in use, dwell
// 5 s at every preset, every transit 3 s, output on, load 10 ohm, no run.
//
// Setpoints are the voltage and current of the preset in use. Nothing is ever
// above the limits or the range's rating: setting a value clamps it, and
// lowering a limit or changing the range clamps what is stored.
class SupplyModel {
public:
    // Monotonic milliseconds; only differences matter.
    using Clock = std::function<qint64()>;

    struct Preset {
        float volts = 0;
        float amps = 0;
        int dwellSeconds = 0;
    };

    struct Reading {
        float volts = 0;
        float amps = 0;
        bool constantCurrent = false;
    };

    SupplyModel();
    explicit SupplyModel(Clock clock);

    // Replaces the clock (tests drive the waveform run with their own time).
    void setClock(Clock clock);

    // One command line; a trailing CR or LF is ignored. Returns the reply, or
    // an empty array when the supply would not answer.
    QByteArray handle(const QByteArray& line);

    // Range 0, 1, 2: 16 V / 5 A, 27 V / 3 A, 36 V / 2.2 A. Out-of-range values
    // are ignored.
    int range() const { return range_; }
    void setRange(int range);
    float ratedVolts() const;
    float ratedAmps() const;
    static float ratedVolts(int range);
    static float ratedAmps(int range);

    float upperVoltageLimit() const { return uvl_; }
    float upperCurrentLimit() const { return ucl_; }
    void setUpperVoltageLimit(float volts);
    void setUpperCurrentLimit(float amps);

    // Presets 0, 1, 2 = A, B, C.
    Preset preset(int index) const;
    void setPresetVolts(int index, float volts);
    void setPresetAmps(int index, float amps);
    void setDwellSeconds(int index, int seconds); // 0..999

    // Transit index 0..5 = A-B, B-A, A-C, C-A, B-C, C-B.
    int transitSeconds(int index) const;
    void setTransitSeconds(int index, int seconds); // 0..99
    static int transitIndex(int from, int to); // -1 when from == to or out of range

    int presetInUse() const { return presetInUse_; }
    void setPresetInUse(int index);

    bool outputOn() const { return outputOn_; }
    void setOutputOn(bool on) { outputOn_ = on; }

    // The resistive load; 0 or less is a short circuit.
    double loadOhms() const { return loadOhms_; }
    void setLoadOhms(double ohms) { loadOhms_ = ohms; }

    // The setpoints the output regulates to now: the preset in use, or the
    // waveform's point while a run is going.
    float voltageSetpoint() const;
    float currentSetpoint() const;

    // Output voltage, current and regulation now.
    Reading reading() const;

    // The waveform run started by "RUNP" and ended by "STOP".
    bool running() const { return running_; }
    int runFrom() const { return runFrom_; }
    int runTo() const { return runTo_; }

    // True after "ENDS" until the next command arrives.
    bool sessionEnded() const { return sessionEnded_; }
    int endsCount() const { return endsCount_; }

private:
    QByteArray dispatch(const QByteArray& mnemonic, const QByteArray& parameter);
    void clampAll();
    float clampVolts(float v) const;
    float clampAmps(float a) const;
    void waveformPoint(float& volts, float& amps) const;
    QByteArray gall() const;
    QByteArray getd() const;

    Clock clock_;
    QElapsedTimer ownClock_;
    int range_ = 0;
    float uvl_ = 16.0f;
    float ucl_ = 5.0f;
    std::array<Preset, 3> presets_{};
    std::array<int, 6> transits_{};
    int presetInUse_ = 0;
    bool outputOn_ = true;
    double loadOhms_ = 10.0;
    bool running_ = false;
    int runFrom_ = 0;
    int runTo_ = 0;
    qint64 runStart_ = 0;
    bool sessionEnded_ = false;
    int endsCount_ = 0;
};
