// The web server of krn-benchd against simulated supplies on real UDP, with
// real clients: Python's urllib/json and a standard-library WebSocket
// client, curl, and krn-record export for the CSV's bytes.
#include <QTcpServer>
#include <QtTest>

#include "alarms/alarm_rules_store.h"
#include "tests/alarms/alarm_fixture.h"
#include "tests/remote/python_client.h"
#include "tests/service/benchd_fixture.h"
#include "tests/web/web_scripts.h"

namespace {

const QString kToken = QStringLiteral("s3cret-token");
const QString kXss = QStringLiteral("<img src=x onerror=alert(1)>");

quint16 FreeTcpPort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// The bench with supplies 0..count-1, slot-01 over a critical 1.5 V rule,
// slot-02 described by a text that is markup; krn-benchd serving the web
// with `more` options.
struct WebBenchFixture : BenchdFixture {
    quint16 port = FreeTcpPort();

    bool startWeb(int count, const QStringList& more)
    {
        if (!prepare(count))
            return false;
        {
            OpenStoreResult opened = OpenStore(dir.path(), QLatin1String(DefaultStorePassword));
            if (!opened.store)
                return false;
            RecordSet& roster = opened.store->multiPs();
            if (count > 2) {
                if (!roster.findFirst({{QStringLiteral("ID"), QStringLiteral("02")}}))
                    return false;
                roster.edit();
                roster.setField(QStringLiteral("Description"), kXss);
                if (!roster.update())
                    return false;
            }
            AlarmRule r = MakeRule(QStringLiteral("over-v"), AlarmKind::VoltageHigh, 1.5, 1, AlarmAction::Notify, false);
            r.supply = QStringLiteral("slot-01");
            r.severity = AlarmSeverity::Critical;
            if (!ReplaceStoredRules(opened.store->db(), {r}))
                return false;
        }
        QStringList args = arguments({QStringLiteral("--http"), QStringLiteral("127.0.0.1:%1").arg(port)}) + more;
        return start(args) && waitForLog("web server on", 10000);
    }

    // Runs a client script to its end; its printed lines.
    QStringList run(const QString& script, bool* ok, int timeoutMs = 60000)
    {
        PythonClient client;
        client.start(QStringLiteral("TOKEN = '%1'\n").arg(kToken) + script, port, kWebPrelude);
        *ok = client.wait(timeoutMs);
        if (!*ok)
            qWarning("client: %s", qPrintable(client.errors()));
        return client.lines();
    }

    // The longest time between two polls of supply k in [fromMs, toMs].
    qint64 longestPollGap(int k, qint64 fromMs, qint64 toMs) const
    {
        qint64 last = -1, gap = 0;
        for (const BenchLine& w : wire) {
            if (w.supply != k || w.line != QLatin1String("GETD") || w.atMs < fromMs || w.atMs > toMs)
                continue;
            if (last >= 0)
                gap = qMax(gap, w.atMs - last);
            last = w.atMs;
        }
        return gap;
    }
};

QByteArray RunProgram(const QString& program, const QStringList& args, bool* ok)
{
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!*ok)
        qWarning("%s: %s", qPrintable(program), p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

} // namespace

class TestWebService : public QObject {
    Q_OBJECT
private slots:
    void apiWithToken();
    void readOnlyWithoutToken();
    void settingsFollowTheCommandServersRules();
    void liveStreamInOrder();
    void historyAsKrnRecordExports();
    void hostileClientsLeaveThePollsAlone();
};

// The token rules, the supplies' JSON with the MQTT state fields and the
// latest reading, texts as data, the security headers, the open alarm and
// its acknowledgement in the login's name.
void TestWebService::apiWithToken()
{
    WebBenchFixture f;
    QVERIFY2(f.startWeb(3, {QStringLiteral("--http-token"), kToken, QStringLiteral("--http-control")}),
             f.log.constData());
    QVERIFY(f.waitForPolls({0, 1, 2}, 2));
    QVERIFY2(f.waitForLog("alarm over-v (voltage_high) raised", 10000), f.log.constData());
    bool ok = false;
    const QStringList lines = f.run(QStringLiteral(R"(
s, h, b = get('/api/session')
check(s == 200 and js(b) == {'auth_required': True, 'authenticated': False, 'control': False}, b)
s, h, b = get('/api/supplies')
check(s == 401, 'no token', s)
s, h, b = get('/api/supplies', token='wrong')
check(s == 401, 'wrong token', s)
s, h, b = post('/api/login', {'token': 'nope'})
check(s == 401, 'wrong login', s)
s, h, b = post('/api/login', {'token': TOKEN, 'name': 'alice'})
check(s == 204, 'login', s, b)
cookie = h['Set-Cookie']
check(cookie.startswith('krn_session=') and 'HttpOnly' in cookie and 'SameSite=Strict' in cookie and 'Path=/' in cookie, cookie)
session = cookie.split(';')[0]
s, h, b = get('/api/session', cookie=session)
check(js(b) == {'auth_required': True, 'authenticated': True, 'control': True}, b)
s, h, b = get('/api/supplies', cookie=session)
check(s == 200, s)
check(h['Content-Security-Policy'] == "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'self'", h['Content-Security-Policy'])
check(h['X-Content-Type-Options'] == 'nosniff' and h['Referrer-Policy'] == 'no-referrer' and h['Cache-Control'] == 'no-store', h)
supplies = js(b)
check([x['name'] for x in supplies] == ['slot-00', 'slot-01', 'slot-02'], b)
for k, x in enumerate(supplies):
    for key in ['link', 'output', 'voltage', 'current', 'uvl', 'ucl', 'rated_v', 'rated_c', 'model', 'address', 'location', 'description', 'link_text', 'reading', 'alarms', 'state_colour']:
        check(key in x, key, x)
    check(x['location'] == 'Rack %d' % k and x['link'] == 'up' and x['link_text'] == 'online', x)
    check(abs(x['voltage'] - (1 + k)) < 1e-6, x)
    check(x['reading']['status'] == 'ok' and set(x['reading']) == {'t', 'v', 'i', 'p', 'status'}, x)
    out('reading', x['name'], x['reading']['v'])
check(supplies[2]['description'] == '<img src=x onerror=alert(1)>', supplies[2])
check(supplies[1]['state_colour'] == 'red' and supplies[0]['state_colour'] == 'ok', supplies)
check([a['rule'] for a in supplies[1]['alarms']] == ['over-v'] and supplies[0]['alarms'] == [], supplies[1])
s, h, b = get('/api/alarms', token=TOKEN)
alarms = js(b)
check(len(alarms) == 1, b)
a = alarms[0]
check(a['supply'] == 'slot-01' and a['rule'] == 'over-v' and a['severity'] == 'critical' and a['acknowledged'] is False and a['shelved_until'] is None and a['since'] > 0 and a['message'], a)
s, h, b = post('/api/alarms/acknowledge', {'alarm': 'slot-01 over-v'}, cookie=session, content_type='text/plain')
check(s == 415, 'plain text post', s)
s, h, b = post('/api/alarms/acknowledge', {'alarm': 'slot-01 over-v'}, cookie=session, headers={'Origin': 'http://elsewhere.example'})
check(s == 403, 'other site', s)
s, h, b = post('/api/alarms/acknowledge', {'alarm': 'slot-01 over-v'})
check(s == 401, 'acknowledge without token', s)
s, h, b = post('/api/alarms/acknowledge', {'alarm': 'slot-01 over-v'}, cookie=session)
check(s == 200 and js(b) == {'ok': True, 'acknowledged': 1}, b)
s, h, b = get('/api/alarms', cookie=session)
check(js(b)[0]['acknowledged'] is True, b)
s, h, b = post('/api/logout', {}, cookie=session)
check(s == 204, s)
s, h, b = get('/api/supplies', cookie=session)
check(s == 401, 'after logout', s)
out('done')
)"),
                                    &ok);
    QVERIFY2(ok, qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(lines.contains(QStringLiteral("done")));
    QVERIFY2(f.log.contains("acknowledged by alice"), f.log.constData());
    // The token never reaches the log.
    QVERIFY(!f.log.contains(kToken.toUtf8()));
}

// Without a token the server stays on loopback and serves; settings are
// refused unless --http-control; a name that is not this machine's is
// refused (a page whose name was pointed here); beyond loopback without a
// token the service does not start.
void TestWebService::readOnlyWithoutToken()
{
    {
        WebBenchFixture f;
        QVERIFY2(f.startWeb(1, {}), f.log.constData());
        QVERIFY(f.waitForPolls({0}, 1));
        bool ok = false;
        const QStringList lines = f.run(QStringLiteral(R"(
s, h, b = get('/api/session')
check(js(b) == {'auth_required': False, 'authenticated': True, 'control': False}, b)
s, h, b = post('/api/supplies/slot-00/set', {'voltage': 3})
check(s == 403 and js(b) == {'ok': False, 'message': 'control is off (--http-control)'}, s, b)
s, h, b = post('/api/alarms/acknowledge', {'alarm': ''})
check(s == 403, s)
s, h, b = get('/api/supplies', headers={'Host': 'rebound.example:%d' % PORT})
check(s == 403, 'foreign host', s)
s, h, b = get('/api/supplies')
check(s == 200 and js(b)[0]['name'] == 'slot-00', b)
s, h, b = get('/')
check(s == 200 and h['Content-Type'].startswith('text/html') and h['Content-Security-Policy'].startswith("default-src 'self'"), s, h)
s, h, b = get('/static/vendor/chart.js')
check(s in (200, 503), s)
if s == 200:
    check(b'Chart.js' in b[:200] and h['Content-Type'].startswith('text/javascript'), b[:200])
out('done')
)"),
                                        &ok);
        QVERIFY2(ok, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(f.supplies[0]->model().voltageSetpoint(), 1.0f);
    }
    {
        WebBenchFixture f;
        QVERIFY(f.prepare(1));
        f.log.clear();
        f.service.start(QStringLiteral(KRN_BENCHD),
                        f.arguments({QStringLiteral("--http"), QStringLiteral("0.0.0.0:%1").arg(f.port)}));
        QVERIFY(f.waitForEnd(15000));
        QVERIFY(f.service.exitCode() != 0);
        QVERIFY2(f.log.contains("give it a token"), f.log.constData());
    }
}

// Setpoints and output by the command server's rules: done and confirmed by
// the supply, clamped to the limit (-222, sent clamped), a malformed body
// refused with nothing sent, an unknown supply 404.
void TestWebService::settingsFollowTheCommandServersRules()
{
    WebBenchFixture f;
    QVERIFY2(f.startWeb(2, {QStringLiteral("--http-token"), kToken, QStringLiteral("--http-control")}),
             f.log.constData());
    QVERIFY(f.waitForPolls({0, 1}, 1));
    bool ok = false;
    const QStringList lines = f.run(QStringLiteral(R"(
s, h, b = post('/api/supplies/slot-00/set', {'voltage': 2.5}, token=TOKEN)
r = js(b)
check(s == 200 and r['ok'] is True and r['applied'] is True and r['error'] == 0 and abs(r['voltage'] - 2.5) < 1e-6, s, b)
s, h, b = post('/api/supplies/slot-00/set', {'voltage': 999}, token=TOKEN)
r = js(b)
check(s == 200 and r['error'] == -222 and r['applied'] is True and r['voltage'] < 999, b)
out('clamped', r['voltage'])
s, h, b = post('/api/supplies/slot-01/set', {'output': False}, token=TOKEN)
check(s == 200 and js(b)['ok'] is True, b)
for body in [b'{"voltage": 1, "current": 1}', b'{"voltage": "x"}', b'[1]', b'not json', b'{}']:
    s, h, b = post('/api/supplies/slot-00/set', body, token=TOKEN)
    r = js(b)
    check(s == 400 and r['ok'] is False and r['error'] != 0, body, s, b)
s, h, b = post('/api/supplies/slot-09/set', {'voltage': 1}, token=TOKEN)
check(s == 404 and js(b)['error'] == -241, s, b)
s, h, b = post('/api/supplies/slot-00/set', {'voltage': 1}, token='wrong')
check(s == 401, s)
out('done')
)"),
                                    &ok);
    QVERIFY2(ok, qPrintable(lines.join(QLatin1Char('\n'))));
    QString clamped;
    for (const QString& l : lines)
        if (l.startsWith(QLatin1String("clamped ")))
            clamped = l.mid(8);
    QCOMPARE(f.supplies[0]->model().voltageSetpoint(), clamped.toFloat());
    QVERIFY(!f.supplies[1]->model().outputOn());
}

// One message per reading, event and state change, in the order they
// happened: a setting made meanwhile shows as its event and a state with
// the new setpoint, after the readings before it; no reading goes back in
// time.
void TestWebService::liveStreamInOrder()
{
    WebBenchFixture f;
    QVERIFY2(f.startWeb(2, {QStringLiteral("--http-token"), kToken, QStringLiteral("--http-control")}),
             f.log.constData());
    QVERIFY(f.waitForPolls({0, 1}, 1));
    bool ok = false;
    const QStringList lines = f.run(QStringLiteral(R"(
w = WebSocket('/api/live')
check(not w.accepted and w.status == 401, 'without token', w.status)
w = WebSocket('/api/live', token=TOKEN, origin='http://elsewhere.example')
check(not w.accepted and w.status == 403, 'other site', w.status)
w = WebSocket('/api/live', token=TOKEN, origin='http://127.0.0.1:%d' % PORT)
check(w.accepted, 'handshake', w.status)
last = {}
seen = {'slot-00': 0, 'slot-01': 0}
while min(seen.values()) < 2:
    m = w.message()
    if m['type'] == 'reading':
        check(m['t'] >= last.get(m['supply'], 0), 'back in time', m)
        last[m['supply']] = m['t']
        seen[m['supply']] += 1
        check(set(m) == {'type', 'supply', 't', 'v', 'i', 'p', 'status'}, m)
s, h, b = post('/api/supplies/slot-00/set', {'voltage': 3.25}, token=TOKEN)
check(s == 200 and js(b)['ok'], b)
event = state = False
readings_after = 0
deadline = time.time() + 20
while not (event and state and readings_after >= 2) and time.time() < deadline:
    m = w.message()
    if m['type'] == 'event' and m['supply'] == 'slot-00' and m['event'] == 'setpoint':
        event = True
    if m['type'] == 'state' and m['supply'] == 'slot-00' and abs((m.get('voltage') or 0) - 3.25) < 1e-6:
        check(m['state_colour'] == 'ok' and 'reading' not in m, m)
        state = True
    if m['type'] == 'reading':
        check(m['t'] >= last.get(m['supply'], 0), 'back in time', m)
        last[m['supply']] = m['t']
        if state:
            readings_after += 1
check(event and state and readings_after >= 2, event, state, readings_after)
out('done')
)"),
                                    &ok);
    QVERIFY2(ok, qPrintable(lines.join(QLatin1Char('\n'))));
}

// The history: the CSV is byte for byte krn-record export's over the same
// range (curl fetching it), JSON has the same readings, a 24 h chart reads
// the minute tier, events come from the recording.
void TestWebService::historyAsKrnRecordExports()
{
    WebBenchFixture f;
    QVERIFY2(f.startWeb(2, {QStringLiteral("--http-token"), kToken}), f.log.constData());
    const qint64 from = BenchNowMs();
    QVERIFY(f.waitForPolls({0, 1}, 4));
    const qint64 to = BenchNowMs();
    // The recording has what was read up to `to` once the recorder has
    // written it (once a second): a reading after `to` is in the file.
    QVERIFY(f.waitForPolls({0, 1}, 7));
    auto iso = [](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODateWithMs);
    };
    bool ok = false;
    const QByteArray expected =
        RunProgram(QStringLiteral(KRN_RECORD_TOOL),
                   {QStringLiteral("export"), f.recordings(), QStringLiteral("--supply"), QStringLiteral("slot-01"),
                    QStringLiteral("--from"), iso(from), QStringLiteral("--to"), iso(to)},
                   &ok);
    QVERIFY(ok);
    QVERIFY2(expected.count('\n') >= 4, expected.constData());
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/readings?supply=slot-01&from=%2&to=%3")
                            .arg(f.port)
                            .arg(from)
                            .arg(to);
    const QByteArray served = RunProgram(QStringLiteral("curl"),
                                         {QStringLiteral("-sSf"), QStringLiteral("-H"),
                                          QStringLiteral("Authorization: Bearer ") + kToken, url},
                                         &ok);
    QVERIFY(ok);
    QCOMPARE(served, expected);

    const QStringList lines = f.run(QStringLiteral(R"(
FROM, TO, CSV_ROWS = %1, %2, %3
s, h, b = get('/api/readings?supply=slot-01&from=%d&to=%d&format=json' % (FROM, TO), token=TOKEN)
rows = js(b)
check(s == 200 and len(rows) == CSV_ROWS, s, len(rows), CSV_ROWS)
check(all(FROM <= r['t'] < TO and set(r) == {'t', 'v', 'i', 'p'} for r in rows), rows)
check([r['t'] for r in rows] == sorted(r['t'] for r in rows), 'in order')
s, h, b = get('/api/readings?supply=slot-01&from=-24h&to=now&format=json&points=600', token=TOKEN)
check(s == 200 and h['X-KRN-Tier'] == '60', h)
windows = js(b)
check(len(windows) >= 1 and windows[-1]['n'] >= 1 and windows[-1]['v_min'] <= windows[-1]['v'] <= windows[-1]['v_max'], windows)
s, h, b = get('/api/events?supply=slot-01&from=%d&to=now' % (FROM - 60000), token=TOKEN)
events = js(b)
check(s == 200 and len(events) >= 1, b)
check(all(set(e) == {'t', 'supply', 'event', 'detail'} and e['supply'] in ('slot-01', '') for e in events), events)
s, h, b = get('/api/readings?supply=slot-07', token=TOKEN)
check(s == 404, 'not recorded', s, b)
s, h, b = get('/api/readings?supply=slot-01&from=tomorrow', token=TOKEN)
check(s == 400, 'bad time', s, b)
out('done')
)")
                                        .arg(from)
                                        .arg(to)
                                        .arg(expected.count('\n') - 1),
                                    &ok);
    QVERIFY2(ok, qPrintable(lines.join(QLatin1Char('\n'))));
}

// A thousand connections at once, a slow-loris sender, oversized heads
// and bodies, paths out of the program's files and a flood of wrong
// tokens: each is refused or dropped, an ordinary client is served
// meanwhile, and the bench polls on as before.
void TestWebService::hostileClientsLeaveThePollsAlone()
{
    WebBenchFixture f;
    QVERIFY2(f.startWeb(2, {QStringLiteral("--http-token"), kToken}), f.log.constData());
    QVERIFY(f.waitForPolls({0, 1}, 2));
    const qint64 start = f.clock.elapsed();
    const int before0 = f.polls(0), before1 = f.polls(1);
    bool ok = false;
    const QStringList lines = f.run(QStringLiteral(R"(
import resource
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
# A thousand connections that ask nothing.
held = []
for i in range(1000):
    try:
        held.append(socket.create_connection(('127.0.0.1', PORT), timeout=10))
    except OSError as e:
        out('refused', i, e)
        break
check(len(held) == 1000, 'connections opened', len(held))
s, h, b = get('/api/supplies', token=TOKEN)
check(s == 200 and len(js(b)) == 2, 'served among the idle', s)
# The idle ones were closed by the server as the newest came (or by their time-out).
closed = 0
for c in held:
    c.settimeout(15)
    try:
        if c.recv(1) == b'':
            closed += 1
    except (socket.timeout, ConnectionResetError):
        closed += 1
for c in held:
    c.close()
check(closed >= 1000 - 256, 'dropped idle connections', closed)
# Slow-loris (once the idle ones are gone, which it would be one of):
# a head that never ends, a byte at a time.
loris = socket.create_connection(('127.0.0.1', PORT), timeout=30)
loris.sendall(b'GET / HTTP/1.1\r\nHost: x\r\n')
loris_start = time.time()
loris_end = []
def drip():
    try:
        while True:
            loris.sendall(b'X')
            time.sleep(0.5)
    except OSError:
        pass
def listen():
    try:
        while loris.recv(4096):
            pass
    except OSError:
        pass
    loris_end.append(time.time())
threading.Thread(target=drip, daemon=True).start()
loris_reader = threading.Thread(target=listen, daemon=True)
loris_reader.start()
# Heads and bodies beyond the bounds.
many = b'GET / HTTP/1.1\r\nHost: x\r\n' + b''.join(b'X-%d: 1\r\n' % i for i in range(70)) + b'\r\n'
check(status_of(raw(many)) == 431, 'header count')
check(status_of(raw(b'GET / HTTP/1.1\r\nHost: x\r\nX: ' + b'a' * 20000 + b'\r\n\r\n')) == 431, 'header size')
check(status_of(raw(b'POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n' + b'a' * 1000)) == 413, 'body')
# Paths out of the program's files.
for path in [b'/../etc/passwd', b'/static/../web_server.cpp', b'/static/%2e%2e%2fweb_server.cpp', b'/static/..%5cweb_server.cpp', b'/static/%2e%2e/%2e%2e/etc/passwd', b'/static/', b'/supply/../../etc/passwd']:
    a = raw(b'GET ' + path + b' HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n')
    check(status_of(a) == 404, path, a[:100])
check(status_of(raw(b'GET /static/\x00 HTTP/1.1\r\nHost: x\r\n\r\n')) == 400, 'NUL')
# A flood of wrong tokens: answered late, then refused whatever comes.
codes = []
def wrong():
    codes.append(get('/api/supplies', token='guess-%d' % len(codes))[0])
threads = [threading.Thread(target=wrong) for i in range(20)]
for t in threads: t.start()
for t in threads: t.join()
check(codes.count(401) >= 1 and codes.count(429) >= 1 and set(codes) <= {401, 429}, codes)
s, h, b = get('/api/supplies', token=TOKEN)
check(s == 429, 'the right token from a refused address', s)
# The slow sender was dropped (at its time to send a request).
loris_reader.join(30)
check(loris_end, 'slow sender still connected')
out('loris dropped after', round(loris_end[0] - loris_start, 1), 's')
out('done')
)"),
                                    &ok, 120000);
    QVERIFY2(ok, qPrintable(lines.join(QLatin1Char('\n'))));
    const qint64 end = f.clock.elapsed();
    // The polls went on at their period (1 s) throughout: a lower bound on
    // their count, and the longest gap printed.
    const int seconds = int((end - start) / 1000);
    QVERIFY2(f.polls(0) - before0 >= seconds - 2 && f.polls(1) - before1 >= seconds - 2,
             qPrintable(QStringLiteral("%1 s: %2 and %3 polls").arg(seconds).arg(f.polls(0) - before0).arg(f.polls(1) - before1)));
    qInfo("hostile clients for %d s: longest gap between polls %lld ms and %lld ms", seconds,
          (long long)f.longestPollGap(0, start, end), (long long)f.longestPollGap(1, start, end));
    for (const QString& l : lines)
        qInfo("%s", qPrintable(l));
    QVERIFY(f.service.state() == QProcess::Running);
}

QTEST_GUILESS_MAIN(TestWebService)
#include "test_web_service.moc"
