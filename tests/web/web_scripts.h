#pragma once
// The Python side of the web tests: plain urllib/json/socket clients of the
// server at PORT (argv[1]), and a small WebSocket client from the standard
// library (handshake, unmasked server frames), as another tool would write.
inline const char kWebPrelude[] = R"(
import sys, socket, json, time, base64, hashlib, os, struct, threading, urllib.request, urllib.error
PORT = int(sys.argv[1])
BASE = 'http://127.0.0.1:%d' % PORT
TOKEN = os.environ.get('KRN_TEST_TOKEN', '')
def out(*values):
    print(*values, flush=True)
def request(method, path, body=None, headers=None, token=None, cookie=None, content_type='application/json'):
    h = dict(headers or {})
    data = None
    if body is not None:
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        if content_type:
            h['Content-Type'] = content_type
    if token:
        h['Authorization'] = 'Bearer ' + token
    if cookie:
        h['Cookie'] = cookie
    req = urllib.request.Request(BASE + path, data=data, headers=h, method=method)
    try:
        with urllib.request.urlopen(req, timeout=30) as r:
            return r.status, r.headers, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()
def get(path, **kw):
    return request('GET', path, **kw)
def post(path, body, **kw):
    return request('POST', path, body, **kw)
def js(body):
    return json.loads(body.decode())
def check(cond, *what):
    if not cond:
        print('FAILED:', *what, file=sys.stderr, flush=True)
        sys.exit(1)
def raw(data, timeout=15):
    # One request as bytes on a socket of its own; the whole answer.
    s = socket.create_connection(('127.0.0.1', PORT), timeout=timeout)
    s.sendall(data)
    got = b''
    try:
        while True:
            b = s.recv(65536)
            if not b:
                break
            got += b
            if b'\r\n\r\n' in got and b'Connection: close' not in got.split(b'\r\n\r\n')[0]:
                head, _, rest = got.partition(b'\r\n\r\n')
                n = 0
                for line in head.split(b'\r\n'):
                    if line.lower().startswith(b'content-length:'):
                        n = int(line.split(b':')[1])
                if len(rest) >= n:
                    break
    except socket.timeout:
        pass
    s.close()
    return got
def status_of(answer):
    return int(answer.split(b' ')[1]) if answer.startswith(b'HTTP/1.1 ') else 0
class WebSocket:
    def __init__(self, path='/api/live', token=None, cookie=None, origin=None):
        self.s = socket.create_connection(('127.0.0.1', PORT), timeout=15)
        key = base64.b64encode(os.urandom(16)).decode()
        lines = ['GET %s HTTP/1.1' % path, 'Host: 127.0.0.1:%d' % PORT, 'Upgrade: websocket',
                 'Connection: Upgrade', 'Sec-WebSocket-Key: ' + key, 'Sec-WebSocket-Version: 13']
        if token:
            lines.append('Authorization: Bearer ' + token)
        if cookie:
            lines.append('Cookie: ' + cookie)
        if origin:
            lines.append('Origin: ' + origin)
        self.s.sendall(('\r\n'.join(lines) + '\r\n\r\n').encode())
        self.buf = b''
        while b'\r\n\r\n' not in self.buf:
            b = self.s.recv(4096)
            if not b:
                break
            self.buf += b
        head, _, self.buf = self.buf.partition(b'\r\n\r\n')
        self.status = status_of(head + b' ')
        expect = base64.b64encode(hashlib.sha1((key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').encode()).digest())
        self.accepted = self.status == 101 and expect in head
    def _need(self, n):
        while len(self.buf) < n:
            b = self.s.recv(65536)
            if not b:
                raise EOFError
            self.buf += b
    def message(self):
        # The next text message (pings are answered, others skipped).
        while True:
            self._need(2)
            b0, b1 = self.buf[0], self.buf[1]
            n = b1 & 0x7f
            at = 2
            if n == 126:
                self._need(4); n = struct.unpack('>H', self.buf[2:4])[0]; at = 4
            elif n == 127:
                self._need(10); n = struct.unpack('>Q', self.buf[2:10])[0]; at = 10
            self._need(at + n)
            payload, self.buf = self.buf[at:at + n], self.buf[at + n:]
            op = b0 & 0x0f
            if op == 1:
                return json.loads(payload.decode())
            if op == 8:
                raise EOFError
    def close(self):
        self.s.close()
)";
