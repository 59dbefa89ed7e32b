"""The bench's pages in headless Chromium against krn-benchd over simulated
supplies: live tiles, alarms and their acknowledgement, the supply page's
chart, events and settings, and the layouts on a desk monitor and a phone."""
import os
import sys
from decimal import ROUND_HALF_UP, Decimal
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_fixture import Bench, Browser, wait_for  # noqa: E402

TOKEN = 'bench-token-7f3a'
XSS = '<img src=x onerror=alert(1)>'
RULES = {'version': 1, 'rules': [
    {'name': 'over-v', 'supply': 'slot-01', 'kind': 'voltage_high', 'limit': 8, 'latching': True,
     'severity': 'critical'}]}
SHOTS = os.environ.get('KRN_WEB_SHOTS', '.')

bench = None


def setUpModule():
    global bench
    bench = Bench(count=3, descriptions={2: XSS}, alarm_rules=RULES, http_args=['--http-control'], token=TOKEN)


def tearDownModule():
    if bench:
        bench.close()


def fixed(value, decimals):
    """`value` as JavaScript's toFixed writes it: the exact binary value, a
    tie rounded up."""
    return str(Decimal(value).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP))


def expected(volts):
    """What the bench reads from a simulated supply at `volts` into its 10 ohm
    load (below the 1 A current limit), as the tiles show it."""
    amps = volts / 10
    return fixed(volts, 2), fixed(amps, 3), fixed(volts * amps, 2)


def tile_values(browser, name):
    return tuple(browser.text(f'.tile[data-supply="{name}"] .{c}') for c in 'vaw')


def log_in(browser, path='/'):
    browser.open(bench.url + path, loaded=False)
    wait_for(lambda: browser.js('return !document.getElementById("login").hidden'), 'the token box')
    browser.type('#token', TOKEN)
    browser.click('#login-submit')
    wait_for(lambda: browser.js('return document.body.dataset.loaded') == 'true', 'the page after log-in')


class TokenBox(unittest.TestCase):
    def setUp(self):
        self.browser = Browser()

    def tearDown(self):
        self.browser.close()

    def test_pages_ask_for_the_token_and_take_only_the_right_one(self):
        b = self.browser
        b.open(bench.url + '/', loaded=False)
        wait_for(lambda: b.js('return !document.getElementById("login").hidden'), 'the token box')
        self.assertTrue(b.js('return document.getElementById("content").hidden'))
        self.assertEqual(b.js('return document.querySelectorAll(".tile").length'), 0)

        b.type('#token', 'wrong')
        b.click('#login-submit')
        wait_for(lambda: b.text('#login-error'), 'the refusal')
        self.assertIn('Wrong token', b.text('#login-error'))
        self.assertEqual(b.js('return document.querySelectorAll(".tile").length'), 0)
        self.assertEqual(b.js('return document.getElementById("token").value'), '')

        b.type('#token', TOKEN)
        b.click('#login-submit')
        wait_for(lambda: b.js('return document.querySelectorAll(".tile").length') == 3, 'three tiles')
        self.assertTrue(b.js('return document.getElementById("login").hidden'))
        # The token is kept by nobody but the server's cookie.
        self.assertEqual(b.js('return localStorage.length + sessionStorage.length'), 0)
        self.assertNotIn(TOKEN, b.js('return document.cookie + location.href'))


class LoggedIn(unittest.TestCase):
    """One browser for the class, logged in with the token."""

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()
        log_in(cls.browser)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()


class BenchPage(LoggedIn):
    def setUp(self):
        self.browser.resize(1280)
        self.browser.open(bench.url + '/')

    def test_tiles_show_what_the_simulated_supplies_read(self):
        b = self.browser
        settings = {'slot-00': 3.0, 'slot-01': 4.5, 'slot-02': 6.2}
        for name, volts in settings.items():
            bench.scpi_set(f'VOLT {volts},(@{name})')
        for k, (name, volts) in enumerate(settings.items()):
            with self.subTest(supply=name):
                wait_for(lambda: tile_values(b, name) == expected(volts), f'{name} at {volts} V')
                tile = f'.tile[data-supply="{name}"]'
                self.assertEqual(b.text(f'{tile} .location'), f'Bench {k + 1}')
                self.assertEqual(b.text(f'{tile} .link'), 'online')
                self.assertEqual(b.text(f'{tile} .output'), 'Output on')
                self.assertEqual(b.attr(tile, 'data-colour'), 'ok')
                self.assertEqual(b.attr(f'{tile} .name', 'href'), f'/supply/{name}')

    def test_tile_follows_a_setpoint_within_the_next_readings(self):
        b = self.browser
        bench.scpi_set('VOLT 2.0,(@slot-00)')
        wait_for(lambda: tile_values(b, 'slot-00') == expected(2.0), 'slot-00 at 2 V')
        changed = time.monotonic()
        bench.scpi_set('VOLT 7.5,(@slot-00)')
        wait_for(lambda: tile_values(b, 'slot-00') == expected(7.5), 'slot-00 at 7.5 V', interval=0.01)
        # A figure for the record, not a limit (benchmarks/bench_web_pages.py measures it).
        print(f'tile followed the setpoint after {time.monotonic() - changed:.2f} s', file=sys.stderr)
        # No reload: the live stream carried it.
        self.assertEqual(b.js('return performance.getEntriesByType("navigation").length'), 1)

    def test_description_markup_stays_text(self):
        b = self.browser
        for path, tile in (('/', '.tile[data-supply="slot-02"]'), ('/supply/slot-02', '#summary .tile')):
            with self.subTest(page=path):
                b.open(bench.url + path)
                self.assertEqual(b.text(f'{tile} .description'), XSS)
                self.assertEqual(b.js('return document.querySelectorAll("img").length'), 0)
                self.assertFalse(b.alert_open())

    def test_alarm_shows_red_and_is_acknowledged_only_with_the_token(self):
        b = self.browser
        bench.scpi_set('VOLT 9,(@slot-01)')
        tile = '.tile[data-supply="slot-01"]'
        wait_for(lambda: b.attr(tile, 'data-colour') == 'red', 'slot-01 red')
        self.assertIn('slot-01', b.text(f'{tile} .alarms'))
        self.assertEqual(b.attr('.tile[data-supply="slot-00"]', 'data-colour'), 'ok')
        bench.scpi_set('VOLT 5,(@slot-01)')  # latching: stays until acknowledged

        # Without the token the server refuses, and the alarm stays open.
        status, _ = bench.request('/api/alarms/acknowledge', {'alarm': ''},
                                  headers={'Origin': bench.url})
        self.assertEqual(status, 401)

        b.open(bench.url + '/alarms')
        row = '.alarm-row[data-supply="slot-01"]'
        wait_for(lambda: b.attr(row, 'data-acknowledged') == 'false', 'the open alarm listed')
        self.assertEqual(b.text(f'{row} .severity'), 'critical')

        # A session that ended meanwhile: the page says it was refused.
        b.js('return fetch("/api/logout", {method: "POST", headers: {"Content-Type": "application/json"}, body: "{}"})'
             '.then((r) => r.status)')
        b.click(f'{row} .ack')
        wait_for(lambda: b.attr('#ack-result', 'data-ok') == 'false', 'the refusal')
        self.assertIn('Refused', b.text('#ack-result'))
        self.assertFalse(bench.get('/api/alarms')[0]['acknowledged'])

        log_in(b, '/alarms')
        b.click(f'{row} .ack')
        wait_for(lambda: b.attr('#ack-result', 'data-ok') == 'true', 'the acknowledgement')
        wait_for(lambda: b.attr(row, 'data-acknowledged') == 'true', 'the row acknowledged')
        self.assertTrue(all(a['acknowledged'] for a in bench.get('/api/alarms') if a['supply'] == 'slot-01'))


class SupplyPage(LoggedIn):
    def setUp(self):
        self.browser.resize(1280)
        self.browser.open(bench.url + '/supply/slot-00')

    def test_settings_from_the_page_by_the_command_servers_rules(self):
        b = self.browser
        self.assertFalse(b.js('return document.getElementById("controls").hidden'))
        rows = [  # (what, field, value, button, result state, shown in the result)
            ('a voltage', '#set-voltage', '4.2', '#apply-voltage', 'true', None),
            ('a voltage beyond the limit', '#set-voltage', '99', '#apply-voltage', 'partly', '-222'),
            ('the output off', None, None, '#output-off', 'true', None),
            ('the output on', None, None, '#output-on', 'true', None),
        ]
        for what, field, value, button, state, shown in rows:
            with self.subTest(what):
                b.js('document.getElementById("set-result").dataset.ok = "";')
                if field:
                    b.type(field, value)
                b.click(button)
                wait_for(lambda: b.attr('#set-result', 'data-ok') not in ('', None), 'the result')
                self.assertEqual(b.attr('#set-result', 'data-ok'), state, b.text('#set-result'))
                if shown:
                    self.assertIn(shown, b.text('#set-result'))
        supply = bench.supply('slot-00')
        self.assertLess(supply['voltage'], 99)
        self.assertEqual(bench.scpi_query('VOLT? (@slot-00)'), f'{supply["voltage"]:.2f}')
        self.assertEqual(bench.scpi_query('OUTP? (@slot-00)'), '1')
        wait_for(lambda: b.text('#summary .output') == 'Output on', 'the output shown on')

    def test_chart_continues_live_and_the_ranges_ask_the_recording(self):
        b = self.browser
        wait_for(lambda: b.js('return document.body.dataset.chart') == 'ready', 'the chart')
        points = int(b.js('return document.body.dataset.points'))
        wait_for(lambda: int(b.js('return document.body.dataset.points')) >= points + 2, 'live points')
        for seconds, label in ((900, '15 min'), (86400, '24 h'), (604800, '7 days'), (3600, '1 h')):
            with self.subTest(range=label):
                button = f'#ranges button[data-range="{seconds}"]'
                self.assertEqual(b.text(button), label)
                b.click(button)
                wait_for(lambda: b.attr(button, 'aria-pressed') == 'true' and
                         b.js('return document.body.dataset.chart') == 'ready', f'the {label} range')
                href = b.attr('#csv-link', 'href')
                query = dict(p.split('=', 1) for p in href.split('?', 1)[1].split('&'))
                self.assertEqual(query['supply'], 'slot-00')
                self.assertAlmostEqual((int(query['to']) - int(query['from'])) / 1000, seconds, delta=1)
        csv = b.js('return fetch(document.getElementById("csv-link").href).then((r) => r.text())')
        self.assertTrue(csv.startswith('time,supply,voltage_V,current_A,power_W,status'), csv[:200])
        self.assertIn(',slot-00,', csv)

    def test_events_of_the_supply_are_listed_live(self):
        b = self.browser
        before = b.js('return document.querySelectorAll("#events .event-row").length')
        bench.scpi_set('VOLT 3.3,(@slot-00)')
        wait_for(lambda: b.js('return document.querySelectorAll("#events .event-row").length') > before,
                 'the setpoint event')
        self.assertTrue(b.text('#events .event-row .event'))

    def test_unknown_supply_is_said(self):
        b = self.browser
        b.open(bench.url + '/supply/slot-31', loaded=False)
        wait_for(lambda: b.text('#load-error'), 'the error')
        self.assertIn('slot-31', b.text('#load-error'))


class ReadOnlyBench(unittest.TestCase):
    """Without --http-control the pages only watch."""

    @classmethod
    def setUpClass(cls):
        cls.bench = Bench(count=1)
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.bench.close()

    def test_no_controls_and_settings_refused(self):
        b = self.browser
        b.open(self.bench.url + '/supply/slot-00')
        self.assertTrue(b.js('return document.getElementById("controls").hidden'))
        b.open(self.bench.url + '/alarms')
        self.assertFalse(b.js('return document.getElementById("ack-all").checkVisibility()'))
        status, body = self.bench.request('/api/supplies/slot-00/set', {'voltage': 3},
                                          headers={'Origin': self.bench.url})
        self.assertEqual(status, 403)
        self.assertIn('control', body['message'])


class Layouts(LoggedIn):
    """Screenshots for a look, and the layout's rules checked on them."""

    def test_desk_monitor_and_phone(self):
        b = self.browser
        b.driver.get_log('browser')  # what the log-in left
        for path, name in (('/', 'bench'), ('/supply/slot-01', 'supply'), ('/alarms', 'alarms')):
            for width in (1280, 360):
                with self.subTest(page=name, width=width):
                    b.resize(width)
                    b.open(bench.url + path)
                    if name == 'supply':
                        wait_for(lambda: b.js('return document.body.dataset.chart') == 'ready', 'the chart')
                    b.screenshot(os.path.join(SHOTS, f'web_{name}_{width}.png'), width)
                    self.assertLessEqual(b.js('return document.documentElement.scrollWidth'), width)
                    if name == 'bench':
                        columns = b.js('return new Set([...document.querySelectorAll(".tile")]'
                                       '.map((t) => t.getBoundingClientRect().left)).size')
                        self.assertEqual(columns, 1 if width == 360 else 3)
        # No script error, no refused style or script (the policy is strict).
        self.assertEqual(b.console_errors(), [])


if __name__ == '__main__':
    unittest.main(verbosity=2)
