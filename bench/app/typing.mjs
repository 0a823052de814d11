// Types a word into the search box as real key events through WebDriver,
// shared by the keystroke and the large-account typing probes, which time
// different things of each letter.

/**
 * Types `word` into the focused search box one letter at a time. After each
 * letter, waits until the page's probe has added its record to
 * `window[records]`, then for `settle()`. Returns the records.
 */
export async function typeWord(session, word, records, { timeout, settle }) {
  for (const [i, character] of [...word].entries()) {
    await session.request("POST", "/actions", {
      actions: [{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: character }, { type: "keyUp", value: character }] }],
    });
    await session.waitFor(`return window[arguments[1]].length === arguments[0]`, { timeout }, i + 1, records);
    await settle();
  }
  const typed = await session.execute("return document.querySelector('input.search').value");
  if (typed !== word) throw new Error(`the search box holds "${typed}"`);
  return session.execute("return window[arguments[0]]", records);
}
