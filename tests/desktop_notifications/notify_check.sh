#!/usr/bin/env bash
# The show_notification command against a session bus: with the recording
# notification service of the end-to-end suite it delivers the summary, the
# body, the application's name and its desktop entry; on a bus without any
# notification service it rejects with a text and nothing else happens.
# Runs inside tests/support/desktop-session (a bus that starts no services).
#
#   tests/desktop_notifications/notify_check.sh VELMORA_COMMAND
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 VELMORA_COMMAND" >&2
  exit 2
fi
velmora_command=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [[ ${VELMORA_TEST_SESSION_BUS:-0} != 1 ]]; then
  echo "$0 needs the private bus of tests/support/desktop-session" >&2
  exit 2
fi

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# No service on the bus: a rejection that says so, exit status 1.
if out=$("$velmora_command" show_notification '{"summary":"web-1 disconnected","body":""}' 2>&1); then
  fail "without a service the command succeeded: $out"
elif [[ $out != "The desktop did not take the notification: "* ]]; then
  fail "without a service the text is: $out"
fi

coproc service { exec /usr/bin/python3 "$root/tests/e2e/lib/notification_service.py"; }
trap 'kill "$service_PID" 2>/dev/null || true' EXIT
read -r -t 10 ready <&"${service[0]}" || ready="(nothing)"
[[ $ready == ready ]] || { echo "the notification service did not start: $ready" >&2; exit 1; }

out=$("$velmora_command" show_notification \
  '{"summary":"2 watched peers changed","body":"web-1 connected\ndb is gone from the account"}' 2>&1) ||
  fail "with a service the command failed: $out"
[[ $out == null ]] || fail "the answer is $out, not null"
read -r -t 10 record <&"${service[0]}" || record="(nothing)"
# libnotify adds the sender's process id of its own accord.
record=$(sed -E 's/, "sender-pid": [0-9]+//' <<<"$record")
expected='{"app_name": "Velmora Clients", "app_icon": "com.quendal.velmora-clients", "summary": "2 watched peers changed", "body": "web-1 connected\ndb is gone from the account", "hints": {"desktop-entry": "com.quendal.velmora-clients"}}'
[[ $record == "$expected" ]] || fail "the service got $record"

# The arguments are texts, checked like every command's.
if out=$("$velmora_command" show_notification '{"summary":"x","body":1}' 2>&1) ||
  [[ $out != "command show_notification: argument \`body\` must be a string, not a number" ]]; then
  fail "a number as body: $out"
fi

((failures == 0)) && echo "PASS"
exit $((failures > 0))
