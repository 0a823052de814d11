import type { RefObject } from "preact";
import { useLayoutEffect, useRef, useState } from "preact/hooks";
import { applyCompletion, completionAt, knownValuesOf, type ValueKey } from "../model/searchCompletion";
import type { Peer } from "../model/types";

export interface SearchFieldProps {
  inputRef: RefObject<HTMLInputElement>;
  value: string;
  onInput(value: string): void;
  /** Each account's peers, whose groups, OS names and countries a filter's value is offered from. */
  searchedPeers?: readonly (readonly Peer[])[];
}

const LISTBOX_ID = "search-completion";
const optionId = (index: number) => `${LISTBOX_ID}-${index}`;

/**
 * The search field, with a popup of filter keys and values under it while
 * one is typed. Up and Down move through the popup, Tab and Enter take the
 * choice, Escape closes it; the keys it takes reach no other handler.
 */
export function SearchField(props: SearchFieldProps) {
  const { inputRef, value } = props;
  // Where the caret is while the field has the focus; null without it.
  const [caret, setCaret] = useState<number | null>(null);
  // The text for which Escape closed the popup: it opens again with the next change.
  const [closedFor, setClosedFor] = useState<string | null>(null);
  const [active, setActive] = useState({ at: "", index: 0 });
  const pendingCaret = useRef<number | null>(null);
  // Counted when a key's values are first asked for, and kept while the peers stay the same.
  const counted = useRef<{
    peers: SearchFieldProps["searchedPeers"];
    byKey: Map<ValueKey, ReadonlyMap<string, number>>;
  }>();
  const valuesOf = (key: ValueKey) => {
    const peers = props.searchedPeers;
    if (counted.current?.peers !== peers) counted.current = { peers, byKey: new Map() };
    const byKey = counted.current!.byKey;
    let values = byKey.get(key);
    if (!values) byKey.set(key, (values = knownValuesOf(peers ?? [], key)));
    return values;
  };
  const completion = caret === null || closedFor === value ? null : completionAt(value, caret, valuesOf);
  const at = `${caret} ${value}`;
  const index = completion && active.at === at ? Math.min(active.index, completion.choices.length - 1) : 0;

  useLayoutEffect(() => {
    const input = inputRef.current;
    if (pendingCaret.current === null || !input) return;
    input.setSelectionRange(pendingCaret.current, pendingCaret.current);
    setCaret(pendingCaret.current);
    pendingCaret.current = null;
  });

  const readCaret = (input: HTMLInputElement) => setCaret(input.selectionStart ?? input.value.length);
  const take = (choice: number) => {
    if (!completion) return;
    const next = applyCompletion(value, completion, completion.choices[choice]);
    pendingCaret.current = next.caret;
    props.onInput(next.text);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (!completion || event.isComposing || event.altKey || event.ctrlKey || event.metaKey) return;
    const count = completion.choices.length;
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp":
        setActive({ at, index: (index + (event.key === "ArrowDown" ? 1 : count - 1)) % count });
        break;
      case "Tab":
        if (event.shiftKey) return;
        take(index);
        break;
      case "Enter":
        take(index);
        break;
      case "Escape":
        setClosedFor(value);
        break;
      default:
        return;
    }
    // Also keeps Escape from clearing the search and Down from entering the list.
    event.preventDefault();
  };

  return (
    <div class="search-field">
      <input
        ref={inputRef}
        class="search"
        type="search"
        placeholder="Search…"
        role="combobox"
        aria-autocomplete="list"
        aria-expanded={completion !== null}
        aria-controls={completion ? LISTBOX_ID : undefined}
        aria-activedescendant={completion ? optionId(index) : undefined}
        value={value}
        onInput={(event) => {
          readCaret(event.currentTarget);
          props.onInput(event.currentTarget.value);
        }}
        onKeyDown={onKeyDown}
        onKeyUp={(event) => readCaret(event.currentTarget)}
        onClick={(event) => readCaret(event.currentTarget)}
        onFocus={(event) => readCaret(event.currentTarget)}
        onBlur={() => setCaret(null)}
      />
      {completion && (
        <ul id={LISTBOX_ID} class="search-completion" role="listbox" aria-label="Filters">
          {completion.choices.map((choice, i) => (
            <li
              key={choice.text}
              id={optionId(i)}
              role="option"
              aria-selected={i === index}
              class={i === index ? "active" : undefined}
              // Taken before the field loses the focus to the click.
              onMouseDown={(event) => {
                event.preventDefault();
                take(i);
              }}
            >
              <span class="choice">{choice.label}</span>
              {choice.count !== undefined && <span class="count">{choice.count}</span>}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
