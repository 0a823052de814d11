// The keyboard help: F1, or "?" outside a text field, shows the table of keys
// and, under it, the search's filter terms.

import { useEffect, useState } from "preact/hooks";
import { cellParts, KEYBOARD_ROWS } from "./keyboardTable";
import { Overlay } from "./Overlay";
import { isHelpKey, isTextEntry } from "./screenKeys";
import { SEARCH_FILTER_ROWS } from "./searchFilterHelp";

const FILTERS_HEADING_ID = "keyboard-help-filters";

function Cell({ markdown }: { markdown: string }) {
  return <>{cellParts(markdown).map((part, i) => (part.code ? <kbd key={i}>{part.text}</kbd> : part.text))}</>;
}

/** Listens on the whole document for the page's life; shows the tables while open. */
export function KeyboardHelp() {
  const [open, setOpen] = useState(false);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      const target = event.target instanceof Element ? event.target : null;
      if (!isHelpKey(event, isTextEntry(target))) return;
      event.preventDefault();
      setOpen(true);
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);

  if (!open) return null;
  return (
    <Overlay title="Keyboard" class="keyboard-help" onClose={() => setOpen(false)}>
      <div class="keyboard-help-rows">
        <table class="keyboard-help-keys" aria-label="Keys">
          <thead>
            <tr>
              <th scope="col">Key</th>
              <th scope="col">Where</th>
              <th scope="col">Does</th>
            </tr>
          </thead>
          <tbody>
            {KEYBOARD_ROWS.map((row) => (
              <tr key={row.keys + row.where}>
                <th scope="row">
                  <Cell markdown={row.keys} />
                </th>
                <td>
                  <Cell markdown={row.where} />
                </td>
                <td>
                  <Cell markdown={row.does} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        <h3 id={FILTERS_HEADING_ID}>Search filters</h3>
        <table class="keyboard-help-filters" aria-labelledby={FILTERS_HEADING_ID}>
          <thead>
            <tr>
              <th scope="col">Term</th>
              <th scope="col">Keeps the peers</th>
            </tr>
          </thead>
          <tbody>
            {SEARCH_FILTER_ROWS.map((row) => (
              <tr key={row.term}>
                <th scope="row">
                  <Cell markdown={row.term} />
                </th>
                <td>
                  <Cell markdown={row.keeps} />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </Overlay>
  );
}
