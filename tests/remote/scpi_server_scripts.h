#pragma once

// The clients' scripts of the command server test (in a header of their own:
// moc's scanner does not read raw strings with quotes in them).
namespace {
const char kLinesHelper[] = R"PY(
def lines(s, n):
    data = b''
    while data.count(b'\n') < n:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    return data.decode().split('\n')[:n]
def until_closed(s):
    data = b''
    while True:
        chunk = s.recv(65536)
        if not chunk:
            return data
        data += chunk
)PY";
const char kScript1[] = R"PY(
# A client that sends and never reads: the server stops reading it.
hog = raw()
hog.setblocking(False)
sent = 0
query = b'MEAS:VOLT? (@0:31)\n'
deadline = time.time() + 1.5
while time.time() < deadline:
    try:
        sent += hog.send(query * 256)
    except BlockingIOError:
        time.sleep(0.01)
out('hog blocked', sent < 100 * 1024 * 1024)

# A 1 MB line with a query in it, then a good one on the same connection.
big = raw()
big.sendall(b'MEAS:VOLT? (@' + b'1,' * (1 << 19) + b'2)\n*IDN?\nSYST:ERR?\n')
for line in lines(big, 3):
    out(line)
big.sendall(b'SOUR:VOLT ' + b'9' * (1 << 20) + b'\n*OPC?\n')
out(lines(big, 1)[0])

i = inst()
for line in ['MEAS:VOLT? (@1', 'MEAS:VOLT? (@1:99)', 'FOO:BAR?', '*IDN? x', '\x01\x7f?']:
    out(i.query(line))
i.write('*CLS')
i.write('"unterminated')
i.write('SOUR:VOLT abc,(@1)')
i.write('OUTP MAYBE,(@1)')
out(i.query('SYST:ERR?;SYST:ERR?;SYST:ERR?'))
answers = set(i.query('*IDN?') for k in range(100))
out(len(answers), answers.pop())
hog.close()
)PY";
const char kScript2[] = R"PY(
i = inst()
i.write('SOUR:VOLT 5,(@single)')
i.write('OUTP:ALL OFF')
out(i.query('SYST:ERR?;SYST:ERR?;*IDN?'))
)PY";
const char kScript3[] = R"PY(
i = inst()
out(i.query('*IDN?'))
i.write('SYST:AUTH "wrong"')
out(i.query('SYST:ERR?'))
i.write('SYST:AUTH "bench-7"')
out(i.query('*IDN?'))
other = inst()
out(other.query('MEAS:VOLT? (@0)'))
)PY";
const char kScriptLines[] = R"PY(
# A line of exactly 64 KiB is taken; one byte more is too much.
a = raw()
exact = b'*OPC?' + b' ' * (65536 - 5)
a.sendall(exact + b'\n' + exact + b' \n' + b'SYST:ERR?\n')
for line in lines(a, 3):
    out(line)
# A client that shuts its write side gets every line worked through and
# answered (the last one without its LF too), then the server closes.
b = raw()
b.sendall(b'*IDN?\nFOO\nSYST:ERR?\n*OPC?')
b.shutdown(socket.SHUT_WR)
out(until_closed(b).decode().replace('\n', '|'))
# One long compound line: one answer, a value per query.
c = raw()
c.sendall(b';'.join([b'MEAS:VOLT? (@0,0)'] * 3600) + b'\n')
answer = lines(c, 1)[0].split(';')
out(len(answer), set(answer))
)PY";
const char kScriptSlots[] = R"PY(
# Eight connections that never show the token.
waiting = [raw() for k in range(8)]
for w in waiting:
    w.sendall(b'*OPC?\n')
    lines(w, 1)
# The owner still gets in: the oldest waiting one makes room.
owner = raw()
owner.sendall(b'SYST:AUTH "t0k"\n*OPC?\n')
out('owner', lines(owner, 1)[0])
out('oldest closed', until_closed(waiting[0]) == b'')
# The others are closed once their time to authenticate is up.
out('others closed', all(until_closed(w) == b'' for w in waiting[1:]))
owner.sendall(b'*IDN?\n')
out('owner', lines(owner, 1)[0])
# Guessing: each wrong token is answered late, the third closes.
g = raw()
t0 = time.time()
for k in range(3):
    g.sendall(b'SYST:AUTH "guess%d";*OPC?\n' % k)
    out(lines(g, 1)[0])
out('slowed', time.time() - t0 >= 0.6)
out('guesser closed', until_closed(g) == b'')
)PY";
const char kScriptFullTable[] = R"PY(
full = [raw() for k in range(32)]
for f in full:
    f.sendall(b'*OPC?\n')
    lines(f, 1)
extra = raw()
try:
    out('refused', until_closed(extra) == b'')
except ConnectionResetError:
    out('refused', True)
full[0].close()
# A slot that frees up is taken again.
for k in range(100):
    again = raw()
    again.sendall(b'*OPC?\n')
    try:
        got = lines(again, 1)[0]
    except ConnectionResetError:
        got = ''
    if got == '1':
        break
    time.sleep(0.05)
out('again', got)
)PY";
} // namespace
