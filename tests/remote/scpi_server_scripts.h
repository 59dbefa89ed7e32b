#pragma once

// The clients' scripts of the command server test (in a header of their own:
// moc's scanner does not read raw strings with quotes in them).
namespace {
const char kScript1[] = R"PY(
def lines(s, n):
    data = b''
    while data.count(b'\n') < n:
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    return data.decode().split('\n')[:n]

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
} // namespace
