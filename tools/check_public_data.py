#!/usr/bin/env python3
"""Fails when a class of the program has a public data member.

The rule:
- A type declared with `class` keeps its data private (or protected). Its
  public part holds member functions, nested types, constants (static
  const / constexpr), signals and friends only.
- A `struct` is a plain aggregate of values whose fields are its interface
  (a reading, a settings row, a geometry); it is exempt, unless it is a
  QObject (Q_OBJECT or a Q... base) or has a private or protected part
  (state it guards), which are checked like a class.
- The program's folders are checked; tests/, fuzz/ and the benchmarks are
  not (fixtures are plain structs by design).

Usage: check_public_data.py <source root> [known list]
The known list names members still waiting to be made private, one
"path: class member" a line: they are reported, not failed; anything not
on it fails.
"""
import os, re, sys

root = sys.argv[1] if len(sys.argv) > 1 else '.'
known_file = sys.argv[2] if len(sys.argv) > 2 else None
skip = {'build', 'fuzz', '.git', 'tests', 'benchmarks', 'packaging'}

def strip(text):
    text = re.sub(r'//[^\n]*', '', text)
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\])*'", "''", text)
    text = re.sub(r'^\s*#[^\n]*(\\\n[^\n]*)*', '', text, flags=re.M)
    return text


def blank_macros(text):
    # Macros without a semicolon that open a class body, blanked in place
    # (offsets stay those of the text with them).
    return re.sub(r'\bQ_(OBJECT|GADGET|INTERFACES\([^)]*\)|DISABLE_COPY(_MOVE)?\([^)]*\))',
                  lambda m: ' ' * len(m.group(0)), text)

head = re.compile(r'\b(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?([A-Za-z_]\w*)\s*(?:final\s*)?(:[^{;()]*)?\{')

def members(body):
    """Top-level statements of a class body with the access they are under."""
    out = []
    depth = 0
    cur = ''
    i = 0
    while i < len(body):
        c = body[i]
        if c == '{':
            if depth == 0:
                stmt = cur.strip()
                cur += c
                depth += 1
                # a function body or nested type: skip to its end
                j, d = i + 1, 1
                while j < len(body) and d:
                    if body[j] == '{': d += 1
                    elif body[j] == '}': d -= 1
                    j += 1
                # brace initialiser of a data member: "int x{0};" keeps the statement going
                rest = body[j:].lstrip()
                if rest.startswith(';') and not re.search(r'\)\s*(const|override|noexcept|final|\s)*$', stmt) \
                        and not re.match(r'(enum|class|struct|union)\b', stmt):
                    cur = stmt + '{}'
                else:
                    out.append(stmt + '{}')
                    cur = ''
                    if rest.startswith(';'):
                        j = body.index(';', j) + 1
                depth = 0
                i = j
                continue
        if c == ';':
            out.append(cur.strip()); cur = ''
        elif c == ':' and re.fullmatch(r'\s*(public|private|protected|signals|Q_SIGNALS|public\s+slots|private\s+slots|protected\s+slots)\s*', cur):
            out.append(cur.strip() + ':'); cur = ''
        else:
            cur += c
        i += 1
    return out

def is_data(stmt):
    s = ' '.join(stmt.split())
    if not s or s.endswith(':'):
        return False
    if re.match(r'(using|typedef|friend|enum|static_assert|template|Q_[A-Z_]+|class|struct|union)\b', s):
        return False
    if re.match(r'(static\s+)?(inline\s+)?(constexpr|static\s+const|const\s+static)\b', s) or re.match(r'static\s+(inline\s+)?constexpr\b', s):
        return False
    if re.match(r'static\s+const\b', s):
        return False
    if s.endswith('{}') and '(' in s:
        return False
    if re.search(r'\boperator\b', s) or s.startswith(')') or s.startswith('~'):
        return False
    # a declaration with a parameter list before any '=' or '{' is a function
    head = re.split(r'=|\{', s, 1)[0]
    if '(' in head:
        # std::function<void(int)> f; has '(' inside <>: drop template arguments first
        h = head
        while True:
            n = re.sub(r'<[^<>]*>', '', h)
            if n == h: break
            h = n
        if '(' in h:
            return False
    return True

found = []
for dirpath, dirnames, filenames in os.walk(root):
    rel = os.path.relpath(dirpath, root)
    parts = rel.split(os.sep)
    # Build folders (build/, build-asan/, any with a CMake cache) hold
    # staged copies of the headers, not sources of their own.
    if parts[0] in skip or parts[0].startswith('build') or \
            os.path.exists(os.path.join(root, parts[0], 'CMakeCache.txt')):
        dirnames[:] = []
        continue
    for f in filenames:
        if not f.endswith(('.h', '.cpp')):
            continue
        path = os.path.join(dirpath, f)
        with_macros = strip(open(path, encoding='utf-8', errors='replace').read())
        text = blank_macros(with_macros)
        for m in head.finditer(text):
            kind, name = m.group(1), m.group(2)
            start = m.end()
            d, j = 1, start
            while j < len(text) and d:
                if text[j] == '{': d += 1
                elif text[j] == '}': d -= 1
                j += 1
            # A struct with a private part keeps an invariant: it is a class.
            hides = any(re.fullmatch(r'(private|protected)(\s+slots)?:', st) for st in members(text[start:j - 1]))
            if kind == 'struct' and not re.match(r'\s*:\s*(public\s+)?Q[A-Z]', m.group(3) or '') \
                    and 'Q_OBJECT' not in with_macros[start:j] and not hides:
                continue
            access = 'public' if kind == 'struct' else 'private'
            for st in members(text[start:j - 1]):
                a = re.fullmatch(r'(public|private|protected)(\s+slots)?:', st)
                if a:
                    access = a.group(1); continue
                if st in ('signals:', 'Q_SIGNALS:'):
                    access = 'signals'; continue
                if access == 'public' and is_data(st):
                    decl = ' '.join(st.split())
                    member = re.split(r'\s*(=|\{)', decl, 1)[0].split()[-1].lstrip('*&')
                    found.append((os.path.relpath(path, root), name, member, decl))

known = set()
if known_file and os.path.exists(known_file):
    for line in open(known_file, encoding='utf-8'):
        line = line.split('#', 1)[0].strip()
        if line:
            known.add(' '.join(line.split()))
failed = 0
waiting = 0
for path, cls, member, decl in found:
    if f'{path}: {cls} {member}' in known:
        waiting += 1
        continue
    failed += 1
    print(f'{path}: class {cls} has the public data member "{decl}"')
if waiting:
    print(f'{waiting} public data member(s) on the known list still wait to be made private')
if failed:
    sys.exit(1)
print('public data: no class outside the known list has a public data member')
