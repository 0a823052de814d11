# The demo of scripts/run --demo: a data home of its own, signed in to the demo
# management API, with the access token in the desktop's keyring. Source it; it
# defines functions only, so a test can run them without the application.

demo_app_id=com.quendal.velmora-clients

# demo_prepare DATA_HOME URL TOKEN
# Leaves what a sign-in to URL with TOKEN leaves: the settings file under
# DATA_HOME names URL (its other members, favourites among them, stay), and
# the keyring holds TOKEN under the attributes the app looks it up by.
demo_prepare() {
  local data_home=$1 url=$2 token=$3
  local folder=$data_home/$demo_app_id
  mkdir -p -m 0700 "$data_home" "$folder" && chmod 0700 "$folder" || return
  python3 - "$folder/settings.json" "$url" <<'PY' || return
import json, os, sys

path, url = sys.argv[1:]
try:
    with open(path, encoding="utf-8") as file:
        settings = json.load(file)
except (OSError, ValueError):
    settings = None
if not isinstance(settings, dict):
    settings = {}
settings["credentials"] = {"apiUrl": url}
# The app's own format: two-space indent, members in order, UTF-8 as is, no final newline.
text = json.dumps(settings, indent=2, ensure_ascii=False, sort_keys=True)
temporary = path + ".demo"
with os.fdopen(os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w", encoding="utf-8") as file:
    file.write(text)
os.replace(temporary, path)
PY
  printf %s "$token" \
    | secret-tool store --label="Velmora Clients demo ($url)" application "$demo_app_id" api_url "$url"
}

# demo_clean_up URL
# Removes the token of URL from the keyring; the settings stay for the next demo.
demo_clean_up() {
  secret-tool clear application "$demo_app_id" api_url "$1"
}
