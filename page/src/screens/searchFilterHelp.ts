// The search's filter terms, as one table: the help overlay shows it, and
// README's "Search filters" table must hold the same rows
// (searchFilterHelp.test.ts compares them). The cells are written as README
// writes them, read by cellParts as the keys' cells are.

export interface FilterRow {
  term: string;
  keeps: string;
}

export const SEARCH_FILTER_ROWS: readonly FilterRow[] = [
  { term: "`is:connected`, `is:offline`", keeps: "connected / not connected" },
  { term: "`is:favorite`, `is:watched`", keeps: "starred / watched" },
  { term: "`is:outdated`", keeps: "whose agent is older than the newest one among the account's peers" },
  { term: "`is:new`", keeps: "that joined lately: none yet, until the app keeps a history" },
  {
    term: "`group:NAME`, `os:TEXT`, `country:CC`, `city:TEXT`, `note:TEXT`",
    keeps: "whose group, OS, country code, city or note holds the text, in any case",
  },
  {
    term: "`version:<0.30`, `<=`, `>`, `>=`, `=` (or none, the same as `=`)",
    keeps: "whose agent version compares so, by dotted numbers; versions such as `0.30.0-rc1` compare with none",
  },
  {
    term: "`seen:<2h`, `seen:>7d` (units `m`, `h`, `d`)",
    keeps: "last seen within / longer ago than that; a peer without an RFC 3339 time with its offset matches neither",
  },
];
