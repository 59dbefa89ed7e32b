"""The bench service with its web server over simulated supplies, and a
headless Chromium driven through chromedriver, for the page tests."""
import json
import os
import random
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service

TIMEOUT_S = 15


def wait_for(predicate, what, timeout=TIMEOUT_S, interval=0.05):
    """Waits for a positive answer of `predicate` and returns it."""
    deadline = time.monotonic() + timeout
    last_error = None
    while time.monotonic() < deadline:
        try:
            value = predicate()
            if value:
                return value
        except Exception as e:  # a page or socket not there yet
            last_error = e
        time.sleep(interval)
    raise AssertionError(f'timed out waiting for {what}' + (f' (last error: {last_error})' if last_error else ''))


def free_tcp_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def free_udp_ports(count):
    """`count` consecutive free UDP ports on loopback (the store's roster
    rows take a range)."""
    for _ in range(200):
        first = random.randint(20000, 60000 - count)
        held = []
        try:
            for port in range(first, first + count):
                s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                held.append(s)
                s.bind(('127.0.0.1', port))
            return first
        except OSError:
            continue
        finally:
            for s in held:
                s.close()
    raise RuntimeError('no free range of UDP ports')


class Child:
    """A child process whose output lines are collected as they come."""

    def __init__(self, args, env=None):
        self.lines = []
        self._cond = threading.Condition()
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                     env=env, bufsize=1)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            with self._cond:
                self.lines.append(line.rstrip('\n'))
                self._cond.notify_all()

    def wait_line(self, text, timeout=TIMEOUT_S, count=1):
        deadline = time.monotonic() + timeout
        with self._cond:
            while sum(text in line for line in self.lines) < count:
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    raise AssertionError(f'no line "{text}"; output:\n' + '\n'.join(self.lines[-40:]))
                self._cond.wait(min(left, 0.2))
            return [line for line in self.lines if text in line]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Bench:
    """krn-supply-sim serving `count` supplies (10 ohm loads), a store whose
    roster rows 00.. reach them, and krn-benchd polling them every second
    with the command server and the web server on loopback."""

    def __init__(self, count=3, descriptions=None, alarm_rules=None, http_args=(), token=None):
        self.dir = tempfile.mkdtemp(prefix='krn-web-')
        self.children = []
        self.token = token
        try:
            self._start(count, descriptions or {}, alarm_rules, list(http_args))
        except BaseException:
            self.close()
            raise

    def _start(self, count, descriptions, alarm_rules, http_args):
        first = free_udp_ports(count)
        sim = Child([os.environ['KRN_SUPPLY_SIM'], '--udp', f'127.0.0.1:{first}-{first + count - 1}', '--load', '10'])
        self.children.append(sim)
        sim.wait_line('ready udp', count=count)

        store = [os.environ['KRN_DEMO_STORE'], '--store-dir', self.dir, '--roster-ports', f'{first}-{first + count - 1}']
        for row, text in descriptions.items():
            store += ['--description', f'{row}={text}']
        if alarm_rules is not None:
            rules = os.path.join(self.dir, 'rules.json')
            with open(rules, 'w', encoding='utf-8') as f:
                json.dump(alarm_rules, f)
            store += ['--alarm-rules', rules]
        subprocess.run(store, check=True, capture_output=True, timeout=60)

        self.http_port = free_tcp_port()
        self.scpi_port = free_tcp_port()
        env = dict(os.environ)
        env.pop('KRN_HTTP_TOKEN', None)
        if self.token:
            env['KRN_HTTP_TOKEN'] = self.token
        self.service = Child([os.environ['KRN_BENCHD'], '--store-dir', self.dir, '--local-port', '0',
                              '--sample-period', '1', '--bench-name', 'web', '--scpi', f'127.0.0.1:{self.scpi_port}',
                              '--http', f'127.0.0.1:{self.http_port}'] + http_args, env=env)
        self.children.append(self.service)
        self.service.wait_line('supplies connected')
        self.url = f'http://127.0.0.1:{self.http_port}'
        wait_for(lambda: self.get('/api/session') is not None, 'the web server')
        self.scpi = socket.create_connection(('127.0.0.1', self.scpi_port), timeout=10)
        self._scpi_in = self.scpi.makefile('r', encoding='ascii', newline='\n')

    def close(self):
        if getattr(self, 'scpi', None):
            self.scpi.close()
        for child in reversed(self.children):
            child.stop()
        shutil.rmtree(self.dir, ignore_errors=True)

    # The command server, as a script on the bench would use it.
    def scpi_query(self, line):
        self.scpi.sendall((line + '\n').encode('ascii'))
        return self._scpi_in.readline().strip()

    def scpi_set(self, line):
        self.scpi.sendall((line + '\n').encode('ascii'))
        answer = self.scpi_query('SYST:ERR?')
        if not answer.startswith('0,'):
            raise AssertionError(f'{line}: {answer}')

    def request(self, path, body=None, headers=None):
        """(status, decoded JSON or text) of one request, without the
        browser's cookie."""
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(self.url + path, data=data, headers=dict(headers or {}))
        if body is not None:
            req.add_header('Content-Type', 'application/json')
        try:
            with urllib.request.urlopen(req, timeout=10) as r:
                status, raw = r.status, r.read()
        except urllib.error.HTTPError as e:
            status, raw = e.code, e.read()
        try:
            return status, json.loads(raw) if raw else None
        except ValueError:
            return status, raw.decode('utf-8', 'replace')

    def get(self, path):
        headers = {'Authorization': f'Bearer {self.token}'} if self.token else {}
        status, body = self.request(path, headers=headers)
        return body if status == 200 else None

    def supply(self, name):
        return next((s for s in self.get('/api/supplies') or [] if s['name'] == name), None)


class Browser:
    """Headless Chromium with a fresh profile."""

    def __init__(self, width=1280, height=900):
        self.profile = tempfile.mkdtemp(prefix='krn-chromium-')
        options = webdriver.ChromeOptions()
        chromium = shutil.which('chromium')
        driver = shutil.which('chromedriver')
        if not chromium or not driver:
            raise RuntimeError('chromium and chromedriver are needed on PATH (Debian chromium, chromium-driver)')
        options.binary_location = chromium
        for flag in ('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync',
                     '--disable-dev-shm-usage', f'--user-data-dir={self.profile}'):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        self.driver = webdriver.Chrome(service=Service(driver), options=options)
        self.resize(width, height)

    def resize(self, width, height=900):
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                    {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': width < 600})

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, url, loaded=True):
        self.driver.get(url)
        if loaded:
            wait_for(lambda: self.js('return document.body.dataset.loaded') == 'true', f'{url} loaded')

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def text(self, selector):
        return self.js('const e = document.querySelector(arguments[0]); return e ? e.textContent : null;', selector)

    def attr(self, selector, name):
        return self.js('const e = document.querySelector(arguments[0]); return e ? e.getAttribute(arguments[1]) : null;',
                       selector, name)

    def click(self, selector):
        self.js('document.querySelector(arguments[0]).click();', selector)

    def type(self, selector, value):
        self.js('const e = document.querySelector(arguments[0]); e.value = arguments[1];'
                'e.dispatchEvent(new Event("input", {bubbles: true}));', selector, value)

    def alert_open(self):
        try:
            self.driver.switch_to.alert
            return True
        except NoAlertPresentException:
            return False

    def console_errors(self):
        return [e['message'] for e in self.driver.get_log('browser') if e['level'] == 'SEVERE']

    def screenshot(self, path, width):
        """The whole page at `width` CSS pixels."""
        self.resize(width)
        height = self.js('return document.documentElement.scrollHeight')
        self.resize(width, min(max(height, 600), 4000))
        self.js('return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))')
        self.driver.save_screenshot(path)
