// Real key presses and pointer gestures through WebDriver, as the webview gets
// them from the desktop (not events made up by page script).

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** WebDriver's code points for keys without a character of their own. */
export const Key = {
  Enter: "\uE007",
  Shift: "\uE008",
  Control: "\uE009",
  Escape: "\uE00C",
  ArrowLeft: "\uE012",
  ArrowUp: "\uE013",
  ArrowRight: "\uE014",
  ArrowDown: "\uE015",
  PageUp: "\uE00E",
  PageDown: "\uE00F",
  End: "\uE010",
  Home: "\uE011",
  F5: "\uE035",
  F10: "\uE03A",
};

/** The WebDriver id of the first element matching a CSS selector. */
export async function findElement(app, selector) {
  const found = await app.request("POST", "/element", { using: "css selector", value: selector });
  return found[ELEMENT];
}

/** Element Send Keys: focuses the element and types `text` into it. */
export function sendKeys(app, elementId, text) {
  return app.request("POST", `/element/${elementId}/value`, { text });
}

function keyActions(keys) {
  return keys.flatMap((key) => [{ type: "keyDown", value: key }, { type: "keyUp", value: key }]);
}

async function perform(app, sources) {
  await app.request("POST", "/actions", { actions: sources });
  await app.request("DELETE", "/actions");
}

/** Presses each key (or each character of each text) in turn, wherever the focus is. */
export function press(app, ...keys) {
  const each = keys.flatMap((key) => (Object.values(Key).includes(key) ? [key] : [...key]));
  return perform(app, [{ type: "key", id: "keyboard", actions: keyActions(each) }]);
}

/** Holds `modifier` down while pressing `key`: chord(app, Key.Control, "r"). */
export function chord(app, modifier, key) {
  return perform(app, [
    {
      type: "key",
      id: "keyboard",
      actions: [
        { type: "keyDown", value: modifier },
        { type: "keyDown", value: key },
        { type: "keyUp", value: key },
        { type: "keyUp", value: modifier },
      ],
    },
  ]);
}

function pointer(actions) {
  return { type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions };
}

function moveTo(elementId) {
  return { type: "pointerMove", duration: 0, origin: { [ELEMENT]: elementId }, x: 0, y: 0 };
}

/** Moves the mouse to the middle of the element and leaves it there. */
export function hover(app, elementId) {
  return app.request("POST", "/actions", { actions: [pointer([moveTo(elementId)])] });
}

/** A click with the given mouse button (0 left, 2 right) in the middle of the element. */
export function clickWith(app, elementId, button = 0) {
  return perform(app, [
    pointer([moveTo(elementId), { type: "pointerDown", button }, { type: "pointerUp", button }]),
  ]);
}
