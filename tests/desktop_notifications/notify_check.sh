#!/usr/bin/env bash
# The show_notification command against a session bus: with the recording
# notification service of the end-to-end suite it delivers the summary, the
# body, the application's name and its desktop entry, the body escaped only
# for a service that lists "body-markup", the summary never, both bounded and
# the summary on one line; on a bus without any notification service it
# rejects with a text and nothing else happens.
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

service_pid=""
stop_service() {
  if [[ -n $service_pid ]]; then
    kill "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    service_pid=""
  fi
}
trap stop_service EXIT
start_service() {  # CAPABILITIES
  stop_service
  coproc service { exec /usr/bin/python3 "$root/tests/e2e/lib/notification_service.py" "$1"; }
  service_pid=$service_PID
  local ready
  read -r -t 10 ready <&"${service[0]}" || ready="(nothing)"
  [[ $ready == ready ]] || { echo "the notification service did not start: $ready" >&2; exit 1; }
}
# NAME SUMMARY BODY: sends them through the command and sets `record` to what
# the service got (JSON); fails the case and returns 1 when nothing came.
received() {
  local args out
  record=""
  args=$(/usr/bin/python3 -c 'import json, sys; print(json.dumps({"summary": sys.argv[1], "body": sys.argv[2]}))' "$2" "$3")
  if ! out=$("$velmora_command" show_notification "$args" 2>&1) || [[ $out != null ]]; then
    fail "$1: the command answered $out"
    return 1
  fi
  read -r -t 10 record <&"${service[0]}" || { fail "$1: the service got nothing"; return 1; }
}
# JSON FIELD: one field of a record, as the service got it.
field() { /usr/bin/python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]], end="")' "$1" "$2"; }

start_service body
received "the fields" "2 watched peers changed" $'web-1 connected\ndb is gone from the account' || true
expected='{"app_name": "Velmora Clients", "app_icon": "com.quendal.velmora-clients", "summary": "2 watched peers changed", "body": "web-1 connected\ndb is gone from the account", "hints": {"desktop-entry": "com.quendal.velmora-clients"}}'
[[ $record == "$expected" ]] || fail "the service got $record"

link='<a href="https://evil.example/login">web-1</a> connected'
image='<img src="file:///etc/passwd"/> & db'
escaped_link='&lt;a href=&quot;https://evil.example/login&quot;&gt;web-1&lt;/a&gt; connected'
escaped_image='&lt;img src=&quot;file:///etc/passwd&quot;/&gt; &amp; db'
long=$(printf 'x%.0s' $(seq 10000))
cut_summary="$(printf 'x%.0s' $(seq 255))…"
long_body=$(printf 'line of twenty bytes%.0s' $(seq 300))
cut_body="${long_body:0:4093}…"

# One case: the service's capabilities, the summary and body the page sends,
# and the summary and body the service gets.
current=""
check() {  # CAPABILITIES SUMMARY BODY SUMMARY_GOT BODY_GOT
  if [[ $1 != "$current" ]]; then
    start_service "$1"
    current=$1
  fi
  local name="[$1] ${2:0:40}" got
  received "$name" "$2" "$3" || return 0
  got=$(field "$record" summary)
  [[ $got == "$4" ]] || fail "$name: the summary arrived as ${got:0:300}"
  got=$(field "$record" body)
  [[ $got == "$5" ]] || fail "$name: the body arrived as ${got:0:300}"
}
markup=body,body-markup
check $markup "the body escaped for a service that reads markup" "$link" \
  "the body escaped for a service that reads markup" "$escaped_link"
check $markup "an image and an ampersand" "$image" "an image and an ampersand" "$escaped_image"
check $markup "$link" "the summary is never escaped" "$link" "the summary is never escaped"
check $markup "$long" "" "$cut_summary" ""
check $markup "web-1"$'\n'"evil"$'\xe2\x80\xa8'"x"$'\r'"y" "one line" "web-1 evil x y" "one line"
check $markup "a body past 4 KiB" "$long_body" "a body past 4 KiB" "$cut_body"
check body "the body as it is for a service that shows text" "$link" \
  "the body as it is for a service that shows text" "$link"
check body "an image and an ampersand as they are" "$image" "an image and an ampersand as they are" "$image"
stop_service

# The arguments are texts, checked like every command's.
if out=$("$velmora_command" show_notification '{"summary":"x","body":1}' 2>&1) ||
  [[ $out != "command show_notification: argument \`body\` must be a string, not a number" ]]; then
  fail "a number as body: $out"
fi

((failures == 0)) && echo "PASS"
exit $((failures > 0))
