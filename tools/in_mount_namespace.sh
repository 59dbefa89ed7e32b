#!/bin/sh
# Runs a test in a user and mount namespace of its own (unshare -rm), where
# it may mount a small tmpfs without privileges: a real full disk (ENOSPC).
# KRN_MOUNT_NAMESPACE tells the test that mounting must work here.
if unshare -rm true 2>/dev/null; then
  KRN_MOUNT_NAMESPACE=1 exec unshare -rm "$@"
fi
# No user namespaces on this machine: the test still runs and its tmpfs rows
# fail (they cannot mount), rather than skip unnoticed.
echo "in_mount_namespace: unshare -rm failed; the test runs without a namespace" >&2
KRN_MOUNT_NAMESPACE=0 exec "$@"
