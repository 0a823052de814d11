// The keys of the page, as one table: the help overlay shows it, and README's
// "Keyboard" table must hold the same rows (keyboardTable.test.ts compares them).
// The cells are written as README writes them: `code` for a key typed as
// itself, [text](#section) for a link to another part of README.

export interface KeyRow {
  keys: string;
  where: string;
  does: string;
}

export const KEYBOARD_ROWS: readonly KeyRow[] = [
  {
    keys: "`/` or Ctrl+F",
    where: "main screen (`/` not while typing in a field)",
    does: "go to the search field, its text selected",
  },
  { keys: "Escape", where: "search field", does: "clear the search; on an empty field, leave it" },
  { keys: "Down", where: "search field", does: "go to the first peer of the list" },
  {
    keys: "Up / Down",
    where: "search field, its popup of filters open",
    does: "move through the popup's choices, round from the last to the first",
  },
  { keys: "Tab or Enter", where: "search field, its popup of filters open", does: "take the chosen key or value" },
  { keys: "Escape", where: "search field, its popup of filters open", does: "close the popup; the search stays" },
  {
    keys: "Up / Down",
    where: "list",
    does: "move through section headers and peers; peers of collapsed sections are skipped; Up on the first item returns to the search",
  },
  { keys: "Page Up / Page Down", where: "list", does: "move a screenful of headers and peers up or down" },
  { keys: "Home / End", where: "list", does: "go to the first section header / the last item of the list" },
  {
    keys: "Left / Right",
    where: "section header",
    does: 'collapse / expand the section (an account\'s heading in "All accounts": fold / unfold the account)',
  },
  { keys: "Enter", where: "peer", does: "copy its IPv4 address, as the copy button does" },
  { keys: "s", where: "peer", does: "star or unstar it" },
  { keys: "w", where: "peer", does: "watch it, or stop watching it (see [Watched peers](#watched-peers))" },
  { keys: "n", where: "peer", does: "edit your note on it: a text, an SSH user and port (see [Notes](#notes))" },
  { keys: "h", where: "peer", does: "copy its SSH command, `ssh HOST` (see [Peer actions](#peer-actions))" },
  { keys: "t", where: "peer", does: "open SSH to it in a terminal" },
  { keys: "b", where: "peer", does: "open `http://HOST/` in the browser" },
  {
    keys: "Shift+F10, the Menu key, or a right click",
    where: "peer",
    does: 'copy menu: IPv4, IPv6, DNS name, host name; "Copy SSH command", "Open SSH in a terminal", "Open in browser"; "Note…"; "Watch" or "Stop watching"',
  },
  { keys: "Ctrl+R or F5", where: "main screen", does: "refresh now (ignored while a refresh runs)" },
  {
    keys: "Ctrl+E",
    where: "main screen",
    does: "export the peers shown, to a file or the clipboard (see [Export](#export))",
  },
  {
    keys: "c",
    where: "main screen (not while typing in a field)",
    does: 'turn "Connected only" on or off: hide the peers that are not connected, or show them again',
  },
  {
    keys: "a",
    where: "main screen (not while typing in a field)",
    does: "open Activity, what the account's peers did, newest first (see [History](#history)); Escape goes back to the list",
  },
  {
    keys: "Ctrl+1 … Ctrl+9",
    where: "main screen",
    does: "show the first nine accounts, in the account menu's order (see [Several accounts](#several-accounts))",
  },
  { keys: "Ctrl+0", where: "main screen, from two accounts on", does: "show all accounts in one list" },
  {
    keys: "Enter, Space, Down or Up",
    where: "the server's name in the top bar",
    does: "open the account menu (Down: at its first item, Up: at its last)",
  },
  {
    keys: "Up / Down, Home / End",
    where: "account menu",
    does: "move through its items, round from the last to the first",
  },
  { keys: "Enter or Space", where: "account menu", does: "choose the item" },
  { keys: "Escape or Tab", where: "account menu", does: "close it; Escape goes back to the server's name" },
  {
    keys: "F1, or `?`",
    where: "anywhere (`?` not while typing in a field)",
    does: "show this table of keys; Escape closes it",
  },
];

/** A piece of a cell: plain text, or a key written as itself. */
export interface CellPart {
  text: string;
  code: boolean;
}

/** A cell's text as the overlay shows it: links become their text, `code` its own part. */
export function cellParts(markdown: string): CellPart[] {
  const plain = markdown.replace(/\[([^\]]*)\]\([^)]*\)/g, "$1");
  return plain
    .split("`")
    .map((text, i) => ({ text, code: i % 2 === 1 }))
    .filter((part) => part.text !== "");
}
