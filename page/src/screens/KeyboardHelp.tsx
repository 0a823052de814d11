// The keyboard help: F1, or "?" outside a text field, shows the table of keys.

import { useEffect, useState } from "preact/hooks";
import { cellParts, KEYBOARD_ROWS } from "./keyboardTable";
import { Overlay } from "./Overlay";
import { isHelpKey, isTextEntry } from "./screenKeys";

function Cell({ markdown }: { markdown: string }) {
  return <>{cellParts(markdown).map((part, i) => (part.code ? <kbd key={i}>{part.text}</kbd> : part.text))}</>;
}

/** Listens on the whole document for the page's life; shows the table while open. */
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
        <table>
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
      </div>
    </Overlay>
  );
}
