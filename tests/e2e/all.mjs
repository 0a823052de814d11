// The suite, in one process so that its tests run one after another.
const files = process.argv.slice(2).length ? process.argv.slice(2) : [
  "./spine.test.mjs",
  "./app.test.mjs",
  "./tray.test.mjs",
  "./keyboard.test.mjs",
  "./crash.test.mjs",
  "./order.test.mjs",
  "./accessibility.test.mjs",
  "./chaos.test.mjs",
  "./connected_only.test.mjs",
  "./watch.test.mjs",
  "./kept_list.test.mjs",
  "./accounts.test.mjs",
  "./settings_file.test.mjs",
  "./large_list.test.mjs",
  "./list_styles.test.mjs",
  "./peer_actions.test.mjs",
  "./sign_in_forms.test.mjs",
  "./health.test.mjs",
  "./failure_hint.test.mjs",
  "./hidden.test.mjs",
];
for (const file of files) await import(file.startsWith(".") || file.startsWith("/") ? file : `./${file}`);
