#!/usr/bin/env bash
# The sign-in that scripts/run --demo prepares (scripts/lib/demo.sh), against
# a real keyring: the settings file names the demo API, the app's own token
# command finds the token and the demo API takes it, and the clean-up removes
# the token again. Runs inside tests/support/desktop-session --keyring.
#
#   tests/settings/demo_check.sh VELMORA_COMMAND MOCK_API
set -euo pipefail

if [[ $# -ne 2 ]]; then
  echo "usage: $0 VELMORA_COMMAND MOCK_API" >&2
  exit 2
fi
velmora_command=$1 mock_api=$2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$root/scripts/lib/demo.sh"
if [[ ${VELMORA_TEST_KEYRING:-0} != 1 ]]; then
  echo "$0 needs the keyring of tests/support/desktop-session --keyring" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velmora-demo.XXXXXX")
coproc api { exec "$mock_api" --peers "$root/tools/mock-api/demo-account.json" --token demo-check-token; }
trap 'kill "$api_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
read -r url <&"${api[0]}"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
token_of() {  # URL: what the app's load_token answers
  "$velmora_command" load_token "{\"apiUrl\": \"$1\"}"
}

# Each case: the settings file a data home holds before (none when empty), and
# the favourites member expected after, as the file writes it.
declare -A before=(
  [fresh]=""
  [earlier demo]='{"credentials": {"apiUrl": "http://127.0.0.1:9"}, "favorites": ["ck013deg1dncf54epf"]}'
  [not JSON]='{"favorites": '
)
declare -A favorites_after=(
  [fresh]=""
  [earlier demo]=$',\n  "favorites": [\n    "ck013deg1dncf54epf"\n  ]'
  [not JSON]=""
)
for name in "${!before[@]}"; do
  data_home=$work/$name
  folder=$data_home/com.quendal.velmora-clients
  if [[ -n ${before[$name]} ]]; then
    mkdir -p "$folder"
    printf %s "${before[$name]}" >"$folder/settings.json"
  fi
  demo_prepare "$data_home" "$url" "demo-token-$RANDOM" || fail "$name: demo_prepare failed"

  expected=$'{\n  "credentials": {\n    "apiUrl": "'"$url"$'"\n  }'"${favorites_after[$name]}"$'\n}'
  cmp -s <(printf %s "$expected") "$folder/settings.json" \
    || fail "$name: the settings file holds"$'\n'"$(cat "$folder/settings.json")"$'\n'"not"$'\n'"$expected"
  [[ $(stat -c %a "$folder") == 700 && $(stat -c %a "$folder/settings.json") == 600 ]] \
    || fail "$name: folder $(stat -c %a "$folder"), file $(stat -c %a "$folder/settings.json"), not 700 and 600"
done

# The last token stored for the URL is the one the app finds, and the demo API takes it.
demo_prepare "$work/fresh" "$url" demo-check-token
[[ $(token_of "$url") == '"demo-check-token"' ]] || fail "load_token gives $(token_of "$url")"
peers=$("$velmora_command" fetch_peers "{\"apiUrl\": \"$url\", \"token\": \"demo-check-token\"}" \
          | python3 -c 'import json, sys; print(len(json.load(sys.stdin)))') || peers="a failure"
[[ $peers == 40 ]] || fail "fetch_peers with the stored token gives $peers peers, not 40"

# The clean-up removes only this URL's token.
printf other-token | secret-tool store --label=other application com.quendal.velmora-clients api_url http://other.example
demo_clean_up "$url"
[[ $(token_of "$url") == null ]] || fail "after the clean-up load_token gives $(token_of "$url")"
[[ $(token_of http://other.example) == '"other-token"' ]] || fail "the clean-up removed another URL's token"

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "the demo signs in and cleans up"
