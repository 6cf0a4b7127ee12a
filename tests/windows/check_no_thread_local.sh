#!/usr/bin/env bash
# The core keeps nothing per thread: with MinGW a thread_local is emulated
# through the C runtime's thread library (__emutls_get_address), which the
# core must not depend on. Lists the core's objects that use it.
#   check_no_thread_local.sh NM ARCHIVE
set -euo pipefail
nm=$1 archive=$2
listing=$("$nm" -A "$archive")
# Not an empty listing: the archive was read.
grep -q ' T .*WriteReportFile' <<<"$listing"
if users=$(grep -E ' U _*emutls_get_address$' <<<"$listing"); then
    echo "thread_local state in the core:" >&2
    echo "$users" >&2
    exit 1
fi
echo "no thread_local state in $(basename "$archive")"
