#!/usr/bin/env bash
# Plants public data members in a scratch tree and checks that
# tools/check_public_data.py fails on each and names it, and passes plain
# value structs, constants and functions. Usage: <source root>
set -uo pipefail
src=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/single"
check() { python3 "$src/tools/check_public_data.py" "$scratch"; }

# name | file text | expected: "fail:<text the report names>" or "pass"
cases=(
  "public field of a class|class A {\npublic:\n    int count = 0;\n};|fail:class A has the public data member \"int count = 0\""
  "after a macro|class B : public QObject {\n    Q_OBJECT\npublic:\n    QString name;\n};|fail:class B has the public data member \"QString name\""
  "callback member|class C {\npublic:\n    std::function<void(int)> onDone;\n};|fail:class C has the public data member"
  "QObject struct|struct D : public QObject {\n    Q_OBJECT\n    int n = 0;\n};|fail:class D has the public data member"
  "brace-initialised pointer|class E {\npublic:\n    E();\n    QWidget* box{nullptr};\n};|fail:class E has the public data member"
  "value struct|struct F {\n    int a = 0;\n    QString b;\n};|pass"
  "struct with a private part|struct H {\n    int shown = 0;\n    void bump() { ++kept_; }\nprivate:\n    int kept_ = 0;\n};|fail:class H has the public data member \"int shown = 0\""
  "value struct with a nested class|struct J {\n    class K {\n    private:\n        int k_ = 0;\n    };\n    int a = 0;\n};|pass"
  "private data, constants, functions|class G {\npublic:\n    static constexpr int Max = 3;\n    static const int Min;\n    int size() const { return n_; }\n    G& operator=(const G&) = delete;\n    void set(int n) { n_ = n; }\nprivate:\n    int n_ = 0;\n};|pass"
)
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r name text expect <<<"$c"
  printf '%b\n' "$text" >"$scratch/single/planted.h"
  out=$(check)
  rc=$?
  case "$expect" in
    pass)
      if [ $rc -ne 0 ]; then echo "FAIL: $name: the check failed:"; echo "$out"; status=1; else echo "ok: $name"; fi ;;
    fail:*)
      want=${expect#fail:}
      if [ $rc -eq 0 ]; then echo "FAIL: $name: the check passed"; status=1
      elif ! grep -qF -- "$want" <<<"$out"; then echo "FAIL: $name: the report does not say \"$want\":"; echo "$out"; status=1
      else echo "ok: $name"; fi ;;
  esac
done
exit $status
