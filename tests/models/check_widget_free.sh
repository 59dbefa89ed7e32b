#!/bin/sh
# Fails when a models test executable links Qt Widgets.
# Usage: check_widget_free.sh EXECUTABLE...
status=0
for exe in "$@"; do
  if readelf -d "$exe" | grep -E 'NEEDED.*libQt6Widgets' >/dev/null; then
    echo "$exe links Qt Widgets:" >&2
    readelf -d "$exe" | grep -E 'NEEDED.*libQt6Widgets' >&2
    status=1
  fi
done
exit $status
