#include "sim/supply_model.h"

#include "link/command_set.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRatedVolts[3] = {16.0f, 27.0f, 36.0f};
constexpr float kRatedAmps[3] = {5.0f, 3.0f, 2.2f};

QByteArray wire(double value, double scale, int width)
{
    return EncodeScaled(value, scale, width).toLatin1();
}

bool allDigits(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A digit 0..max, or -1.
int digit(char c, int max)
{
    const int d = c - '0';
    return d >= 0 && d <= max ? d : -1;
}

// Digits as a number; callers have checked allDigits. Long runs saturate.
long long number(const QByteArray& digits)
{
    long long n = 0;
    for (char c : digits) {
        n = n * 10 + (c - '0');
        if (n > 1000000000LL)
            return 1000000000LL;
    }
    return n;
}

const QByteArray kOk = "OK\r";

QByteArray withData(const QByteArray& data)
{
    return data + "\rOK\r";
}

} // namespace

SupplyModel::SupplyModel()
    : SupplyModel(Clock{})
{
}

SupplyModel::SupplyModel(Clock clock)
{
    ownClock_.start();
    setClock(std::move(clock));
    presets_[0] = {5.0f, 1.0f, 5};
    presets_[1] = {12.0f, 2.0f, 5};
    presets_[2] = {3.3f, 0.5f, 5};
    transits_.fill(3);
}

void SupplyModel::setClock(Clock clock)
{
    if (clock)
        clock_ = std::move(clock);
    else
        clock_ = [this] { return ownClock_.elapsed(); };
}

float SupplyModel::ratedVolts(int range)
{
    return kRatedVolts[std::clamp(range, 0, 2)];
}

float SupplyModel::ratedAmps(int range)
{
    return kRatedAmps[std::clamp(range, 0, 2)];
}

float SupplyModel::ratedVolts() const
{
    return ratedVolts(range_);
}

float SupplyModel::ratedAmps() const
{
    return ratedAmps(range_);
}

float SupplyModel::clampVolts(float v) const
{
    return std::clamp(v, 0.0f, std::min(uvl_, ratedVolts()));
}

float SupplyModel::clampAmps(float a) const
{
    return std::clamp(a, 0.0f, std::min(ucl_, ratedAmps()));
}

void SupplyModel::clampAll()
{
    uvl_ = std::clamp(uvl_, 0.0f, ratedVolts());
    ucl_ = std::clamp(ucl_, 0.0f, ratedAmps());
    for (Preset& p : presets_) {
        p.volts = clampVolts(p.volts);
        p.amps = clampAmps(p.amps);
    }
}

void SupplyModel::setRange(int range)
{
    if (range < 0 || range > 2)
        return;
    range_ = range;
    clampAll();
}

void SupplyModel::setUpperVoltageLimit(float volts)
{
    uvl_ = volts;
    clampAll();
}

void SupplyModel::setUpperCurrentLimit(float amps)
{
    ucl_ = amps;
    clampAll();
}

SupplyModel::Preset SupplyModel::preset(int index) const
{
    return index >= 0 && index < 3 ? presets_[index] : Preset{};
}

void SupplyModel::setPresetVolts(int index, float volts)
{
    if (index >= 0 && index < 3)
        presets_[index].volts = clampVolts(volts);
}

void SupplyModel::setPresetAmps(int index, float amps)
{
    if (index >= 0 && index < 3)
        presets_[index].amps = clampAmps(amps);
}

void SupplyModel::setDwellSeconds(int index, int seconds)
{
    if (index >= 0 && index < 3)
        presets_[index].dwellSeconds = std::clamp(seconds, 0, 999);
}

int SupplyModel::transitSeconds(int index) const
{
    return index >= 0 && index < 6 ? transits_[index] : 0;
}

void SupplyModel::setTransitSeconds(int index, int seconds)
{
    if (index >= 0 && index < 6)
        transits_[index] = std::clamp(seconds, 0, 99);
}

int SupplyModel::transitIndex(int from, int to)
{
    // A-B, B-A, A-C, C-A, B-C, C-B
    static constexpr int table[3][3] = {{-1, 0, 2}, {1, -1, 4}, {3, 5, -1}};
    if (from < 0 || from > 2 || to < 0 || to > 2)
        return -1;
    return table[from][to];
}

void SupplyModel::setPresetInUse(int index)
{
    if (index >= 0 && index < 3)
        presetInUse_ = index;
}

// The run goes: dwell at the first preset, ramp to the second over its
// transit time, dwell there, ramp back, and again.
void SupplyModel::waveformPoint(float& volts, float& amps) const
{
    const Preset a = presets_[runFrom_];
    const Preset b = presets_[runTo_];
    const qint64 dwellA = qint64(a.dwellSeconds) * 1000;
    const qint64 up = qint64(transits_[transitIndex(runFrom_, runTo_)]) * 1000;
    const qint64 dwellB = qint64(b.dwellSeconds) * 1000;
    const qint64 down = qint64(transits_[transitIndex(runTo_, runFrom_)]) * 1000;
    const qint64 period = dwellA + up + dwellB + down;
    volts = a.volts;
    amps = a.amps;
    if (period <= 0)
        return;
    qint64 t = (clock_() - runStart_) % period;
    if (t < 0)
        t += period;
    auto ramp = [&](const Preset& from, const Preset& to, qint64 at, qint64 length) {
        const float f = float(double(at) / double(length));
        volts = from.volts + (to.volts - from.volts) * f;
        amps = from.amps + (to.amps - from.amps) * f;
    };
    if (t < dwellA)
        return;
    t -= dwellA;
    if (t < up) {
        ramp(a, b, t, up);
        return;
    }
    t -= up;
    if (t < dwellB) {
        volts = b.volts;
        amps = b.amps;
        return;
    }
    t -= dwellB;
    ramp(b, a, t, down);
}

float SupplyModel::voltageSetpoint() const
{
    if (!running_)
        return presets_[presetInUse_].volts;
    float v = 0, a = 0;
    waveformPoint(v, a);
    return v;
}

float SupplyModel::currentSetpoint() const
{
    if (!running_)
        return presets_[presetInUse_].amps;
    float v = 0, a = 0;
    waveformPoint(v, a);
    return a;
}

SupplyModel::Reading SupplyModel::reading() const
{
    if (!outputOn_)
        return {};
    float vSet = presets_[presetInUse_].volts;
    float iSet = presets_[presetInUse_].amps;
    if (running_)
        waveformPoint(vSet, iSet);
    if (loadOhms_ <= 0)
        return {0.0f, iSet, true};
    const double demand = vSet / loadOhms_;
    if (demand > iSet)
        return {float(iSet * loadOhms_), iSet, true};
    return {vSet, float(demand), false};
}

QByteArray SupplyModel::gall() const
{
    QByteArray d;
    d += char('0' + presetInUse_);
    d += char('0' + range_);
    d += wire(uvl_, 100, 4);
    d += wire(ucl_, 1000, 4);
    d += outputOn_ ? '1' : '0';
    for (const Preset& p : presets_)
        d += wire(p.dwellSeconds, 1, 3);
    for (int t : transits_)
        d += wire(t, 1, 2);
    for (const Preset& p : presets_) {
        d += wire(p.volts, 100, 4);
        d += wire(p.amps, 1000, 4);
    }
    return withData(d);
}

QByteArray SupplyModel::getd() const
{
    const Reading r = reading();
    return withData(wire(r.volts, 100, 4) + wire(r.amps, 1000, 4) + (r.constantCurrent ? '1' : '0'));
}

QByteArray SupplyModel::handle(const QByteArray& line)
{
    QByteArray text = line;
    while (text.endsWith('\r') || text.endsWith('\n'))
        text.chop(1);
    if (text.size() < 4)
        return {};
    const QByteArray reply = dispatch(text.left(4), text.mid(4));
    if (!reply.isEmpty() && !text.startsWith("ENDS"))
        sessionEnded_ = false;
    return reply;
}

QByteArray SupplyModel::dispatch(const QByteArray& cmd, const QByteArray& p)
{
    const bool digits = allDigits(p);
    if (cmd == "GALL" || cmd == "GETD" || cmd == "GOVP" || cmd == "GOCP" || cmd == "ENDS") {
        if (!p.isEmpty())
            return {};
        if (cmd == "GALL")
            return gall();
        if (cmd == "GETD")
            return getd();
        if (cmd == "GOVP")
            return withData(wire(uvl_, 100, 4));
        if (cmd == "GOCP")
            return withData(wire(ucl_, 1000, 4));
        sessionEnded_ = true;
        ++endsCount_;
        return kOk;
    }
    if (!digits)
        return {};
    if (cmd == "SOUT") {
        if (p.size() != 1 || digit(p[0], 1) < 0)
            return {};
        outputOn_ = p[0] == '1';
        return kOk;
    }
    if (cmd == "VOLT") {
        if (p.size() == 4) { // multi console: the preset in use
            setPresetVolts(presetInUse_, number(p) / 100.0f);
            return kOk;
        }
        const int slot = digit(p[0], 2);
        if (p.size() != 5 || slot < 0)
            return {};
        setPresetVolts(slot, number(p.mid(1)) / 100.0f);
        return kOk;
    }
    if (cmd == "CURR") {
        if (p.size() == 3 || p.size() == 4) { // multi console: x 100
            setPresetAmps(presetInUse_, number(p) / 100.0f);
            return kOk;
        }
        const int slot = digit(p[0], 2);
        if (p.size() != 5 || slot < 0)
            return {};
        setPresetAmps(slot, number(p.mid(1)) / 1000.0f);
        return kOk;
    }
    if (cmd == "SETD") {
        const int slot = digit(p[0], 2);
        if (p.size() != 9 || slot < 0)
            return {};
        setPresetVolts(slot, number(p.mid(1, 4)) / 100.0f);
        setPresetAmps(slot, number(p.mid(5, 4)) / 1000.0f);
        return kOk;
    }
    if (cmd == "SCHA") {
        if (p.size() != 1 || digit(p[0], 2) < 0)
            return {};
        setRange(digit(p[0], 2));
        return kOk;
    }
    if (cmd == "SABC" || cmd == "GETS") {
        const int slot = digit(p[0], 2);
        if (p.size() != 1 || slot < 0)
            return {};
        if (cmd == "SABC") {
            presetInUse_ = slot;
            return kOk;
        }
        return withData(wire(presets_[slot].volts, 100, 4) + wire(presets_[slot].amps, 1000, 4));
    }
    if (cmd == "SDLT") {
        const int index = digit(p[0], 5);
        if (p.size() < 3 || p.size() > 8 || index < 0)
            return {};
        setTransitSeconds(index, int(number(p.mid(1))));
        return kOk;
    }
    if (cmd == "SSWT") {
        const int index = digit(p[0], 2);
        if (p.size() < 4 || p.size() > 8 || index < 0)
            return {};
        setDwellSeconds(index, int(number(p.mid(1))));
        return kOk;
    }
    if (cmd == "RUNP" || cmd == "STOP") {
        if (p.size() != 2)
            return {};
        const int from = digit(p[0], 2);
        const int to = digit(p[1], 2);
        if (from < 0 || to < 0 || from == to)
            return {};
        if (cmd == "STOP") {
            running_ = false;
            return kOk;
        }
        running_ = true;
        runFrom_ = from;
        runTo_ = to;
        runStart_ = clock_();
        return kOk;
    }
    if (cmd == "SOVP" || cmd == "SOCP") {
        if (p.size() < 4 || p.size() > 8)
            return {};
        if (cmd == "SOVP")
            setUpperVoltageLimit(number(p) / 100.0f);
        else
            setUpperCurrentLimit(number(p) / 1000.0f);
        return kOk;
    }
    return {};
}
